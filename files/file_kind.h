// What kind of thing a name on the host stands for, in the words of a message.
#pragma once

#include <sys/stat.h>

#include <string>

namespace lanterns::files {

// "a folder", "a device", "a FIFO", ...; for a stat(2) mode.
std::string kind_of_file(mode_t mode);

// The one line for a failed system call on `path`: "PATH: WHAT (strerror)".
std::string system_failure(const std::string& path, const std::string& what, int error_number);

}  // namespace lanterns::files
