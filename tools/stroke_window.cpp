#include "tools/stroke_window.h"

#include <algorithm>
#include <cmath>

#include "machine/latched_image.h"

namespace lanterns::tools {

namespace {

// The window as shown, in units of which a pixel is 5 wide and 6 high.
constexpr double kPixelWidthUnits = 5, kPixelHeightUnits = 6;
constexpr double kWindowWidthUnits = kWindowWidth * kPixelWidthUnits;
constexpr double kWindowHeightUnits = kWindowHeight * kPixelHeightUnits;

// The source pixels along one axis that one window pixel covers, with the
// length of each overlap; the lengths of a window pixel add up to its whole
// length only where it lies wholly on the frame (a fit's margin is black).
struct Coverage {
    int first = 0;
    std::vector<double> lengths;
};

// `units` is a source pixel's length in window units, `offset` where the
// frame starts in them.
std::vector<Coverage> axis_coverage(int source_size, int window_size, double pixel_units,
                                    double units, double offset) {
    std::vector<Coverage> coverage(window_size);
    for (int w = 0; w < window_size; ++w) {
        const double begin = (w * pixel_units - offset) / units;
        const double end = ((w + 1) * pixel_units - offset) / units;
        const int first = std::max(0, static_cast<int>(std::floor(begin)));
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(end)) - 1);
        coverage[w].first = first;
        for (int s = first; s <= last; ++s) {
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            coverage[w].lengths.push_back(std::max(0.0, overlap));
        }
    }
    return coverage;
}

// One source row as brightness, alpha laid over black as the picture tool
// lays it.
void row_brightness(const PixelView& frame, int y, std::vector<uint8_t>& out) {
    const uint8_t* pixel = frame.data + static_cast<size_t>(y) * frame.stride_bytes;
    for (int x = 0; x < frame.width; ++x, pixel += frame.channels) {
        unsigned red = pixel[0], green = pixel[1], blue = pixel[2];
        if (frame.channels == 4) {
            const unsigned alpha = pixel[3];
            red = (red * alpha + 127) / 255;
            green = (green * alpha + 127) / 255;
            blue = (blue * alpha + 127) / 255;
        }
        out[x] = brightness_of(red, green, blue);
    }
}

}  // namespace

WindowImage lay_into_window(const PixelView& frame, Framing framing) {
    WindowImage window(kWindowPixels, 0);
    if (frame.width <= 0 || frame.height <= 0) return window;
    // Window units per source pixel: the same scale on both axes, so that
    // the frame keeps its shape.
    const double shown_width = frame.width * frame.pixel_aspect;
    const double across = kWindowWidthUnits / shown_width, down = kWindowHeightUnits / frame.height;
    const double scale = framing == Framing::fill ? std::max(across, down) : std::min(across, down);
    const double column_units = scale * frame.pixel_aspect, row_units = scale;
    const std::vector<Coverage> columns =
        axis_coverage(frame.width, kWindowWidth, kPixelWidthUnits, column_units,
                      (kWindowWidthUnits - frame.width * column_units) / 2);
    const std::vector<Coverage> rows =
        axis_coverage(frame.height, kWindowHeight, kPixelHeightUnits, row_units,
                      (kWindowHeightUnits - frame.height * row_units) / 2);
    const double pixel_area = (kPixelWidthUnits / column_units) * (kPixelHeightUnits / row_units);

    // Each source row is turned into brightness and summed across once, for
    // all the window rows that cover it (at most two when enlarging).
    std::vector<uint8_t> source_row(frame.width);
    std::vector<double> across_sums(kWindowWidth);
    std::vector<double> sums(kWindowPixels, 0.0);
    int done_row = -1;
    for (int w = 0; w < kWindowHeight; ++w) {
        for (size_t k = 0; k < rows[w].lengths.size(); ++k) {
            const int y = rows[w].first + static_cast<int>(k);
            if (y != done_row) {
                row_brightness(frame, y, source_row);
                for (int c = 0; c < kWindowWidth; ++c) {
                    double sum = 0;
                    for (size_t j = 0; j < columns[c].lengths.size(); ++j) {
                        sum += source_row[columns[c].first + j] * columns[c].lengths[j];
                    }
                    across_sums[c] = sum;
                }
                done_row = y;
            }
            for (int c = 0; c < kWindowWidth; ++c) {
                sums[w * kWindowWidth + c] += across_sums[c] * rows[w].lengths[k];
            }
        }
    }
    for (int i = 0; i < kWindowPixels; ++i) {
        window[i] = static_cast<uint8_t>(
            std::clamp(static_cast<int>(std::floor(sums[i] / pixel_area + 0.5)), 0, 255));
    }
    return window;
}

const std::array<uint8_t, 256>& stroke_palette_brightness() {
    static const std::array<uint8_t, 256> table = [] {
        const std::array<uint8_t, 768> palette = strokes::stroke_palette();
        std::array<uint8_t, 256> levels{};
        for (int i = 0; i < 256; ++i) {
            levels[i] = brightness_of(machine::dac6_to_rgb8(palette[i * 3]),
                                      machine::dac6_to_rgb8(palette[i * 3 + 1]),
                                      machine::dac6_to_rgb8(palette[i * 3 + 2]));
        }
        return levels;
    }();
    return table;
}

const std::array<uint8_t, 256>& entry_for_brightness() {
    static const std::array<uint8_t, 256> table = [] {
        const std::array<uint8_t, 256>& levels = stroke_palette_brightness();
        std::array<uint8_t, 256> entries{};
        for (int wanted = 0; wanted < 256; ++wanted) {
            int best = 0;
            for (int i = 1; i <= kWhiteEntry; ++i) {
                if (std::abs(levels[i] - wanted) < std::abs(levels[best] - wanted)) best = i;
            }
            entries[wanted] = static_cast<uint8_t>(best);
        }
        return entries;
    }();
    return table;
}

WindowImage shown_window(const uint8_t* screen) {
    const std::array<uint8_t, 256>& levels = stroke_palette_brightness();
    WindowImage window(kWindowPixels);
    for (int y = 0; y < kWindowHeight; ++y) {
        const uint8_t* row = screen + (kWindowTopRow + y) * strokes::kRowBytes + kWindowLeftColumn;
        for (int x = 0; x < kWindowWidth; ++x) window[y * kWindowWidth + x] = levels[row[x]];
    }
    return window;
}

}  // namespace lanterns::tools
