#include "strokes/frame_step.h"

#include <algorithm>

namespace lanterns::strokes {

namespace {

constexpr int kBlurWidth = kBlurLastColumn - kBlurFirstColumn + 1;    // 183
constexpr int kDecayWidth = kDecayLastColumn - kDecayFirstColumn + 1;  // 185

// One output row from three canvas rows. Written as a plain loop over
// independent pixels so that the compiler turns it into 16-bit vector adds.
void blur_row(const uint8_t* __restrict above, const uint8_t* __restrict centre,
              const uint8_t* __restrict below, uint8_t* __restrict out) {
    for (int x = 0; x < kBlurWidth; ++x) {
        const auto sum = static_cast<uint16_t>(above[x - 1] + above[x] + above[x + 1] +
                                               centre[x - 1] + centre[x + 1] + below[x - 1] +
                                               below[x] + below[x + 1]);
        out[x] = static_cast<uint8_t>(sum >> 3);
    }
}

void decay_row(const uint8_t* __restrict output, uint8_t* __restrict canvas) {
    for (int x = 0; x < kDecayWidth; ++x) {
        const uint8_t value = output[x];
        canvas[x] = value > kDecayLevels ? static_cast<uint8_t>(value - kDecayLevels) : 0;
    }
}

}  // namespace

void blur_canvas(const uint8_t* canvas, uint8_t* output) {
    for (int y = kBlurFirstRow; y <= kBlurLastRow; ++y) {
        const uint8_t* centre = canvas + y * kRowBytes + kBlurFirstColumn;
        blur_row(centre - kRowBytes, centre, centre + kRowBytes,
                 output + (y - 1) * kRowBytes + kBlurFirstColumn);
    }
}

void decay_into_canvas(const uint8_t* output, uint8_t* canvas) {
    for (int y = kDecayFirstRow; y <= kDecayLastRow; ++y) {
        const int start = y * kRowBytes + kDecayFirstColumn;
        decay_row(output + start, canvas + start);
    }
}

std::array<uint8_t, 768> stroke_palette() {
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        const bool ramp = i <= 64;
        palette[i * 3 + 0] = static_cast<uint8_t>(ramp ? std::clamp(3 * i - 2, 0, 63) : 63);
        palette[i * 3 + 1] = static_cast<uint8_t>(ramp ? std::max(0, i - 1) : 63);
        palette[i * 3 + 2] = static_cast<uint8_t>(ramp ? 0 : 63);
    }
    return palette;
}

}  // namespace lanterns::strokes
