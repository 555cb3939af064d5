// The stroke effect's window as the stroke-script maker sees it: the 183x190
// pixels of screen rows 5..194, columns 66..248 that the blur writes, each
// shown 5:6 like every pixel of mode 13h. An input frame is laid into it as
// a brightness image, and the stroke palette's entries have a brightness on
// the same scale, so that what the screen shows and what the input showed
// can be compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "strokes/frame_step.h"
#include "tools/picture_mapping.h"

namespace lanterns::tools {

inline constexpr int kWindowWidth = strokes::kBlurLastColumn - strokes::kBlurFirstColumn + 1;
inline constexpr int kWindowHeight = strokes::kBlurLastRow - strokes::kBlurFirstRow + 1;
inline constexpr int kWindowPixels = kWindowWidth * kWindowHeight;
// Where the window's first pixel is on the screen (and in the output buffer).
inline constexpr int kWindowTopRow = strokes::kBlurFirstRow - 1;
inline constexpr int kWindowLeftColumn = strokes::kBlurFirstColumn;

// Brightness levels 0..255, row-major, kWindowPixels of them.
using WindowImage = std::vector<uint8_t>;

// Pixels of a decoded frame: rows of 8-bit RGB (3 channels) or RGBA (4),
// `stride_bytes` apart. Transparent pixels are laid over black.
// `pixel_aspect` is a pixel's width over its height as the frame is meant to
// be shown (1 for square pixels).
struct PixelView {
    int width = 0;
    int height = 0;
    int channels = 3;
    size_t stride_bytes = 0;
    const uint8_t* data = nullptr;
    double pixel_aspect = 1;
};

// The brightness (luma, 0.299 R + 0.587 G + 0.114 B in whole numbers) of an
// 8-bit colour.
constexpr uint8_t brightness_of(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint8_t>((77 * red + 150 * green + 29 * blue + 128) >> 8);
}

// The frame scaled into the window by area, as it is meant to be shown: with
// `fill` it covers the window and what sticks out is cropped, centred; with
// `fit` all of it shows, centred, on black.
WindowImage lay_into_window(const PixelView& frame, Framing framing);

// The brightness of each stroke palette entry as the screen shows it.
const std::array<uint8_t, 256>& stroke_palette_brightness();

// Palette entries from this one on are all white.
inline constexpr int kWhiteEntry = 65;

// For each brightness level, the palette entry whose brightness is nearest,
// among 0..kWhiteEntry (black through red and yellow to the first white).
const std::array<uint8_t, 256>& entry_for_brightness();

// The window of an output buffer (or a latched screen) as brightness.
WindowImage shown_window(const uint8_t* screen);

}  // namespace lanterns::tools
