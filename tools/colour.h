// Colours for mapping images to the picture palette: linear-light sRGB and
// Oklab, a perceptual space in which the straight distance between two
// colours follows how different they look (about 0.02 is a just visible step).
#pragma once

#include <array>
#include <cstdint>

namespace lanterns::tools {

struct LinearRgb {
    double r = 0, g = 0, b = 0;  // 0..1, light intensity (not gamma-encoded)
};

struct Oklab {
    double l = 0, a = 0, b = 0;
};

// sRGB decoding of an encoded level 0..1, and of an 8-bit level (a table).
double srgb_to_linear(double encoded);
double srgb8_to_linear(uint8_t level);

Oklab to_oklab(const LinearRgb& colour);
double oklab_distance(const Oklab& x, const Oklab& y);

// The picture palette as a person sees it: each 6-bit DAC level widened to
// 8 bits the way the display does, then decoded as sRGB.
struct PaletteColours {
    std::array<std::array<uint8_t, 3>, 256> rgb8;
    std::array<LinearRgb, 256> linear;
    std::array<Oklab, 256> oklab;
};
const PaletteColours& picture_palette_colours();

}  // namespace lanterns::tools
