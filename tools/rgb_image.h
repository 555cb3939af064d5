// A decoded image as the data tools take it, whatever file it came from.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::tools {

// 8-bit sRGB, three bytes a pixel, row-major. Transparent pixels were laid
// over black.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

}  // namespace lanterns::tools
