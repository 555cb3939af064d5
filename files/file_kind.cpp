/*
 * Words file modes and failed system calls for messages.
 */
#include "files/file_kind.h"

#include <cstring>

namespace lanterns::files {

std::string kind_of_file(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    // True just for a mode from lstat, since stat follows links.
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a file";
}

// Callers pass errno's value along, as later calls may change it.
std::string system_failure(const std::string& path, const std::string& what, int error_number) {
    return path + ": " + what + " (" + std::strerror(error_number) + ")";
}

}  // namespace lanterns::files
