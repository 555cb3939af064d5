// A latched image as a person sees it, in 32-bit pixels 0xAARRGGBB: mode 13h
// as 320x200 through the DAC, text mode as the 640x400 console-font render.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/latched_image.h"

namespace lanterns::present {

struct ArgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // row-major, width x height
};

// Fills `picture` (reusing its storage) from `image`.
void render_argb(const machine::LatchedImage& image, ArgbPicture& picture);

}  // namespace lanterns::present
