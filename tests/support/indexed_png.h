// The tests' own reader of the indexed PNGs that the frame dump and the
// screenshots write: the pixels as indices and the palette as stored, which
// the images library (that reads any PNG as RGB) does not keep.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace lanterns::testing {

struct IndexedPng {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 3>> palette;
};

// Nothing when the file is no 8-bit indexed PNG.
std::optional<IndexedPng> read_indexed_png(const std::filesystem::path& path);

}  // namespace lanterns::testing
