/*
 * Reads a whole file as raw bytes, unchanged by binary mode; a file that cannot be opened gives an
 * empty vector.
 */
#include "tools_test_support.h"

#include <fstream>
#include <iterator>

namespace lanterns::tools::testing {

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

}  // namespace lanterns::tools::testing
