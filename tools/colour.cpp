/*
 * Turns sRGB levels into linear light and that into Oklab, where colours are compared by straight
 * distance. The picture palette goes through the same steps once, and its results are kept for
 * later calls.
 */
#include "tools/colour.h"

#include <cmath>

#include "common/picture.h"
#include "machine/latched_image.h"
#include "tools/exact_math.h"

namespace lanterns::tools {

double srgb_to_linear(double encoded) {
    // Near black the sRGB curve is a straight line; the power law holds only above this level.
    if (encoded <= 0.04045) return encoded / 12.92;
    // x^2.4 = x^2 * (x^2)^(1/5)
    const double x = (encoded + 0.055) / 1.055;
    return x * x * exact_root(x * x, 5);
}

// The 256 values are worked out at the first call; level 0 gives 0 and level 255 gives 1.
double srgb8_to_linear(uint8_t level) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) values[i] = srgb_to_linear(i / 255.0);
        return values;
    }();
    return table[level];
}

// The cube roots come between two matrix steps. Each row of the first sums to about 1, so white
// gives l, m and s near 1, and then lightness near 1 with a and b near 0.
Oklab to_oklab(const LinearRgb& c) {
    const double l = exact_cbrt(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b);
    const double m = exact_cbrt(0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b);
    const double s = exact_cbrt(0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    return Oklab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double oklab_distance(const Oklab& x, const Oklab& y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

const PaletteColours& picture_palette_colours() {
    static const PaletteColours colours = [] {
        PaletteColours out{};
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                // The palette is a flat run of red, green, blue: entry 10 has its green at index
                // 31.
                out.rgb8[i][c] = machine::dac6_to_rgb8(common::kPicturePalette[i * 3 + c]);
            }
            out.linear[i] =
                LinearRgb{srgb8_to_linear(out.rgb8[i][0]), srgb8_to_linear(out.rgb8[i][1]),
                          srgb8_to_linear(out.rgb8[i][2])};
            out.oklab[i] = to_oklab(out.linear[i]);
        }
        return out;
    }();
    return colours;
}

}  // namespace lanterns::tools
