// A decoded image as the data tools take it, whatever file it came from, and
// the largest one they take.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace lanterns::tools {

// 8-bit sRGB, three bytes a pixel, row-major. Transparent pixels were laid
// over black.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The largest image read: 16384 pixels a side, 60 megapixels in all (the
// largest photographs, 180 MB as RGB).
inline constexpr uint64_t kMaxImageSide = 16384;
inline constexpr uint64_t kMaxImagePixels = 60'000'000;

// Whether an image of this size is read: fails with "WxH pixels, larger
// than an image that is read (...)" for one beyond those sizes.
Status check_image_size(uint64_t width, uint64_t height);

// R, G, B, A bytes a pixel laid over black, each colour weighted by its
// alpha and rounded. `rgba` holds width x height pixels.
RgbImage rgb_over_black(int width, int height, std::span<const uint8_t> rgba);

}  // namespace lanterns::tools
