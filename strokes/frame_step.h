// The stroke part's frame step and palette.
//
// The canvas is never shown as drawn. Each frame step blurs it into the output
// buffer, every pixel becoming the average of its eight neighbours one row
// higher; the output buffer is shown, and goes back into the canvas five
// levels darker. So the strokes glow, drift up a row per frame and fade.
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"

namespace lanterns::strokes {

inline constexpr int kRowBytes = 320;
// Blur centres: rows 6..195, columns 66..248; each result lands a row higher.
inline constexpr int kBlurFirstRow = 6;
inline constexpr int kBlurLastRow = 195;
inline constexpr int kBlurFirstColumn = 66;
inline constexpr int kBlurLastColumn = 248;
// Decay region: rows 4..196, columns 65..249, one wider than what the blur
// writes, so its rim puts 0 back into the canvas every frame.
inline constexpr int kDecayFirstRow = 4;
inline constexpr int kDecayLastRow = 196;
inline constexpr int kDecayFirstColumn = 65;
inline constexpr int kDecayLastColumn = 249;
inline constexpr uint8_t kDecayLevels = 5;

// Output (y - 1, x) := the 16-bit sum of the eight canvas neighbours of
// (y, x), centre left out, shifted right by 3. Reads only the canvas.
void blur_canvas(const uint8_t* canvas, uint8_t* output);

// Canvas (y, x) := output (y, x) - 5, or 0 where the output holds 5 or less.
void decay_into_canvas(const uint8_t* output, uint8_t* canvas);

// Black through red and yellow to white: for i <= 64, red min(63, max(0,
// 3i - 2)), green max(0, i - 1), blue 0; entries 65..255 white.
std::array<uint8_t, 768> stroke_palette();

}  // namespace lanterns::strokes
