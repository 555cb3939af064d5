// Writing an output file so that no half-written file is ever left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lanterns::tools {

// Writes the bytes to a temporary name beside `path` and renames it to
// `path`; on any failure removes the temporary file and returns one line
// naming `path` and the cause. Returns an empty string on success.
std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const uint8_t> bytes);

// Reads a whole file; false (with `why` set) when it cannot be read.
bool read_whole_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                     std::string& why);

}  // namespace lanterns::tools
