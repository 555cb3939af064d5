/*
 * Resamples an image to the picture size, picks a palette index for each pixel, measures how far
 * the result is off and puts the header in front. make_picture_file runs these steps in order.
 * Resampling works in linear light, one axis after the other, from lists of weights worked out
 * beforehand; the choice of colour and its error diffusion work in Oklab. The error is measured
 * against the resampled picture, so what framing cropped or blurred does not count in it.
 */
#include "tools/picture_mapping.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/picture.h"

namespace lanterns::tools {

namespace {

constexpr int kWidth = common::kPictureWidth;
constexpr int kHeight = common::kPictureHeight;

// The source pixels and weights that make one output pixel along one axis;
// empty for an output pixel outside the image (the margin of a fit).
using Taps = std::vector<std::pair<int, double>>;

// Carries each output pixel's centre back into the source and weighs the source pixels around it
// by a tent. At scale 0.5 the radius is 2 and output pixel 0 has its centre at 0.5, so pixels -1
// to 2 weigh 0.25, 0.75, 0.75 and 0.25, which become 0.125, 0.375, 0.375 and 0.125 once divided by
// their total of 2.
std::vector<Taps> axis_taps(int source_size, int output_size, double scale, double offset) {
    std::vector<Taps> taps(output_size);
    const double radius = std::max(1.0, 1.0 / scale);
    for (int o = 0; o < output_size; ++o) {
        const double centre_out = o + 0.5 - offset;
        // Leaves the list empty, which marks the margin. A 640x240 image under fit has scale 1 and
        // offset 120, so rows 0..119 and 360..479 stay empty.
        if (centre_out < 0 || centre_out >= source_size * scale) continue;
        const double centre = centre_out / scale - 0.5;
        double total = 0;
        for (int i = static_cast<int>(std::ceil(centre - radius));
             i <= static_cast<int>(std::floor(centre + radius)); ++i) {
            const double weight = 1 - std::abs(i - centre) / radius;
            if (weight <= 0) continue;
            // Beyond the edge the outermost pixel is repeated, so the same index can appear more
            // than once in a list; its weights simply add up.
            taps[o].emplace_back(std::clamp(i, 0, source_size - 1), weight);
            total += weight;
        }
        // The weights of a pixel must sum to 1, or a flat area would change its brightness with
        // the scale.
        for (auto& tap : taps[o]) tap.second /= total;
    }
    return taps;
}

LinearRgb weighted(const LinearRgb& sum, const LinearRgb& value, double weight) {
    return LinearRgb{sum.r + value.r * weight, sum.g + value.g * weight, sum.b + value.b * weight};
}

Oklab plus(const Oklab& x, const Oklab& y) {
    return Oklab{x.l + y.l, x.a + y.a, x.b + y.b};
}
Oklab times(const Oklab& x, double k) {
    return Oklab{x.l * k, x.a * k, x.b * k};
}

// Nearest palette colour: the palette sorted by lightness, searched outward
// from the wanted lightness until no closer colour can follow.
class NearestColour {
  public:
    // colours_ is a reference to the shared palette table, not a copy. Equal lightness is ordered
    // by index, so that the sorted order is fully determined.
    NearestColour() : colours_(picture_palette_colours().oklab) {
        std::iota(by_lightness_.begin(), by_lightness_.end(), 0);
        std::sort(by_lightness_.begin(), by_lightness_.end(), [this](int x, int y) {
            return colours_[x].l < colours_[y].l || (colours_[x].l == colours_[y].l && x < y);
        });
    }

    // The difference in lightness alone is a lower bound on the distance. Once its square exceeds
    // the best distance, every colour further out on that side is farther away too. With a best
    // squared distance of 0.01, a side ends where lightness differs by more than 0.1.
    int operator()(const Oklab& want) const {
        const auto start = std::lower_bound(by_lightness_.begin(), by_lightness_.end(), want.l,
                                            [this](int i, double l) { return colours_[i].l < l; });
        int best = -1;
        double best_distance = 1e30;
        auto consider = [&](int index) {
            const Oklab& c = colours_[index];
            const double dl = c.l - want.l, da = c.a - want.a, db = c.b - want.b;
            const double distance = dl * dl + da * da + db * db;
            // An equal distance goes to the lower index, so the result does not depend on the
            // order of the search. For the same reason the loops below stop only when strictly
            // beyond the best.
            if (distance < best_distance || (distance == best_distance && index < best)) {
                best_distance = distance;
                best = index;
            }
        };
        for (auto up = start; up != by_lightness_.end(); ++up) {
            const double dl = colours_[*up].l - want.l;
            if (dl * dl > best_distance) break;
            consider(*up);
        }
        // Steps down before it reads: the upward loop has already dealt with start, which may also
        // be the end and so not readable.
        for (auto down = start; down != by_lightness_.begin();) {
            --down;
            const double dl = colours_[*down].l - want.l;
            if (dl * dl > best_distance) break;
            consider(*down);
        }
        return best;
    }

  private:
    const std::array<Oklab, 256>& colours_;
    std::array<int, 256> by_lightness_{};
};

// How much error one pixel may hand on: enough to dither between the
// palette's neighbours, too little to chase a colour it does not have.
Oklab clamp_error(const Oklab& error) {
    // A lightness error of 0.3 is handed on as 0.12, of which 7/16, or 0.0525, reaches the next
    // pixel.
    constexpr double kLightness = 0.12, kChroma = 0.06;
    return Oklab{std::clamp(error.l, -kLightness, kLightness),
                 std::clamp(error.a, -kChroma, kChroma), std::clamp(error.b, -kChroma, kChroma)};
}

}  // namespace

// Low byte first: 0x80, 0x02 make 0x0280, or 640, and 0xE0, 0x01 make 0x01E0, or 480.
const std::array<uint8_t, 8> kPictureHeader = {'L', 'N', 'T', 'P', 0x80, 0x02, 0xE0, 0x01};

// Both sides of the image must be above zero, since the scales divide by them, and rgb must hold
// three bytes for each pixel.
LinearImage frame_to_picture(const RgbImage& image, Framing framing) {
    const double scale_x = static_cast<double>(kWidth) / image.width;
    const double scale_y = static_cast<double>(kHeight) / image.height;
    // One scale serves both axes, so the proportions are kept. An 800x800 image gives 0.8 and 0.6:
    // fill takes 0.8 and loses 80 output rows at top and bottom, fit takes 0.6 and leaves 80
    // columns of margin on each side.
    const double scale =
        framing == Framing::fill ? std::max(scale_x, scale_y) : std::min(scale_x, scale_y);
    const std::vector<Taps> columns =
        axis_taps(image.width, kWidth, scale, (kWidth - image.width * scale) / 2);
    const std::vector<Taps> rows =
        axis_taps(image.height, kHeight, scale, (kHeight - image.height * scale) / 2);

    // Columns first, into a 640-wide image of the source's height.
    std::vector<LinearRgb> narrow(static_cast<size_t>(kWidth) * image.height);
    // Holds a single decoded row and is overwritten for each y; only the narrowed rows are kept
    // whole.
    std::vector<LinearRgb> source(image.width);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        for (int x = 0; x < image.width; ++x) {
            source[x] = LinearRgb{srgb8_to_linear(row[x * 3]), srgb8_to_linear(row[x * 3 + 1]),
                                  srgb8_to_linear(row[x * 3 + 2])};
        }
        for (int x = 0; x < kWidth; ++x) {
            LinearRgb sum;
            for (const auto& [i, weight] : columns[x]) sum = weighted(sum, source[i], weight);
            narrow[static_cast<size_t>(y) * kWidth + x] = sum;
        }
    }
    const LinearRgb margin = picture_palette_colours().linear[0];
    LinearImage out{kWidth, kHeight, std::vector<LinearRgb>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            LinearRgb sum;
            for (const auto& [i, weight] : rows[y]) {
                sum = weighted(sum, narrow[static_cast<size_t>(i) * kWidth + x], weight);
            }
            // Both axes have to be checked: a pixel in a side margin has row weights, but the
            // narrowed column they read was never given any light.
            const bool inside = !rows[y].empty() && !columns[x].empty();
            out.pixels[static_cast<size_t>(y) * kWidth + x] = inside ? sum : margin;
        }
    }
    return out;
}

// Walks the rows in alternating directions and keeps errors for two rows only. Position x is
// stored at x + 1, so what is handed past either edge lands in a spare entry and is dropped
// without a test.
std::vector<uint8_t> map_to_palette(const LinearImage& image, bool diffuse) {
    const NearestColour nearest;
    const std::array<Oklab, 256>& palette = picture_palette_colours().oklab;
    const int width = image.width;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * image.height);
    // Errors for this row and the next, with a spare position at each end.
    std::vector<Oklab> this_row(width + 2), next_row(width + 2);
    for (int y = 0; y < image.height; ++y) {
        const int step = y % 2 == 0 ? 1 : -1;
        for (int n = 0; n < width; ++n) {
            const int x = step == 1 ? n : width - 1 - n;
            const size_t at = static_cast<size_t>(y) * width + x;
            // Without `diffuse` the stored error stays zero and this is the pixel's own colour.
            const Oklab want = plus(to_oklab(image.pixels[at]), this_row[x + 1]);
            const int index = nearest(want);
            indices[at] = static_cast<uint8_t>(index);
            if (!diffuse) continue;
            // Measured from the colour wanted after earlier errors were added, so what a pixel
            // could not settle travels on, within the clamp.
            const Oklab error = clamp_error(plus(want, times(palette[index], -1)));
            // The four shares make 16/16. They follow the direction of the walk: 7 go to the pixel
            // visited next, and 3, 5 and 1 to the row below, behind, under and ahead.
            this_row[x + 1 + step] = plus(this_row[x + 1 + step], times(error, 7.0 / 16));
            next_row[x + 1 - step] = plus(next_row[x + 1 - step], times(error, 3.0 / 16));
            next_row[x + 1] = plus(next_row[x + 1], times(error, 5.0 / 16));
            next_row[x + 1 + step] = plus(next_row[x + 1 + step], times(error, 1.0 / 16));
        }
        std::swap(this_row, next_row);
        // The swapped-in row still holds errors already used; since shares are added to it, they
        // would count again if not cleared.
        std::fill(next_row.begin(), next_row.end(), Oklab{});
    }
    return indices;
}

// The indices must be in the order of the image's pixels, and there must be at least one, since
// their number is a divisor.
ColourError mean_colour_error(const LinearImage& image, std::span<const uint8_t> indices) {
    const PaletteColours& palette = picture_palette_colours();
    const int width = image.width, height = image.height;
    ColourError error;
    for (size_t i = 0; i < indices.size(); ++i) {
        error.per_pixel += oklab_distance(to_oklab(image.pixels[i]), palette.oklab[indices[i]]);
    }
    error.per_pixel /= static_cast<double>(indices.size());
    // Means of light over each 3x3 square that lies wholly inside.
    size_t squares = 0;
    // Only pixels with neighbours on all sides are centres: 638 * 478 = 304964 squares for a full
    // picture.
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            LinearRgb wanted, shown;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const size_t at = static_cast<size_t>(y + dy) * width + x + dx;
                    // Averaged as linear light and converted afterwards, because that is how
                    // neighbouring dots blend; a mean of Oklab values would give another colour.
                    wanted = weighted(wanted, image.pixels[at], 1.0 / 9);
                    shown = weighted(shown, palette.linear[indices[at]], 1.0 / 9);
                }
            }
            error.over_3x3 += oklab_distance(to_oklab(wanted), to_oklab(shown));
            ++squares;
        }
    }
    // An image under 3 pixels in either direction has no square, and its figure stays 0.
    if (squares > 0) error.over_3x3 /= static_cast<double>(squares);
    return error;
}

// The length follows from what is given: 8 + 307200 = 307208 bytes for a full picture.
std::vector<uint8_t> picture_file_bytes(std::span<const uint8_t> indices) {
    std::vector<uint8_t> bytes(kPictureHeader.size() + indices.size());
    std::copy(kPictureHeader.begin(), kPictureHeader.end(), bytes.begin());
    std::copy(indices.begin(), indices.end(), bytes.begin() + kPictureHeader.size());
    return bytes;
}

MadePicture make_picture_file(const RgbImage& image, Framing framing, bool diffuse) {
    const LinearImage picture = frame_to_picture(image, framing);
    const std::vector<uint8_t> indices = map_to_palette(picture, diffuse);
    return MadePicture{picture_file_bytes(indices), mean_colour_error(picture, indices)};
}

}  // namespace lanterns::tools
