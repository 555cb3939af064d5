// Draws an 80x25 text screen as a person sees it: 8x16 glyphs of the console
// font in the 16 attribute colours of the DAC, 640x400 RGB pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/latched_image.h"

namespace lanterns::present {

inline constexpr int kTextRenderWidth = machine::kTextColumns * 8;  // 640
inline constexpr int kTextRenderHeight = machine::kTextRows * 16;   // 400

// 640 x 400 x 3 bytes of red, green, blue.
std::vector<uint8_t> render_text_rgb8(const machine::LatchedImage& image);
// The same into `rgb`, reusing its storage.
void render_text_rgb8(const machine::LatchedImage& image, std::vector<uint8_t>& rgb);

}  // namespace lanterns::present
