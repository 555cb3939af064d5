#include "strokes/frame_step.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lanterns::strokes {

namespace {

constexpr int kBlurWidth = kBlurLastColumn - kBlurFirstColumn + 1;     // 183
constexpr int kDecayWidth = kDecayLastColumn - kDecayFirstColumn + 1;  // 185

// The blur works on strips 16 columns wide and walks each strip down the rows,
// keeping the sums of the two rows above in registers. Sixteen bytes loaded
// as eight little-endian 16-bit lanes hold the even columns in the low bytes
// and the odd columns in the high bytes; masking and shifting them apart gives
// sums of up to eight bytes (2040 at most) room in 16 bits without widening.
// `Lanes` is a vector type of GCC and Clang: its operators work on all eight
// lanes at once, as vector instructions where the processor has them.
static_assert(std::endian::native == std::endian::little);
constexpr int kStripColumns = 16;
typedef uint16_t Lanes __attribute__((vector_size(16)));
constexpr Lanes kLowBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Lanes kHighBytes = {0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00};

Lanes load_lanes(const uint8_t* bytes) {
    Lanes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

// For the 16 columns from `first`: left + right neighbour ("sides") and left +
// self + right ("triples"), for even and odd columns apart.
struct RowSums {
    Lanes even_sides, odd_sides, even_triples, odd_triples;
};

RowSums row_sums(const uint8_t* first) {
    // Lane k of `left` holds columns 2k - 1 (low) and 2k (high); of `right`,
    // columns 2k + 1 (low) and 2k + 2 (high).
    const Lanes left = load_lanes(first - 1);
    const Lanes right = load_lanes(first + 1);
    const Lanes even_sides = (left & kLowBytes) + (right & kLowBytes);
    const Lanes odd_sides = (left >> 8) + (right >> 8);
    return RowSums{even_sides, odd_sides, even_sides + (left >> 8),
                   odd_sides + (right & kLowBytes)};
}

// Output rows 5..194 of the 16 columns from `column`.
void blur_strip(const uint8_t* canvas, uint8_t* output, int column) {
    const uint8_t* top = canvas + (kBlurFirstRow - 1) * kRowBytes + column;
    RowSums above = row_sums(top);
    RowSums middle = row_sums(top + kRowBytes);
    for (int y = kBlurFirstRow; y <= kBlurLastRow; ++y) {
        const RowSums below = row_sums(canvas + (y + 1) * kRowBytes + column);
        const Lanes even = (above.even_triples + middle.even_sides + below.even_triples) >> 3;
        // (sum >> 3) << 8 in one shift, masked below: the sum has 11 bits.
        const Lanes odd = (above.odd_triples + middle.odd_sides + below.odd_triples) << 5;
        const Lanes averages = even | (odd & kHighBytes);
        std::memcpy(output + (y - 1) * kRowBytes + column, &averages, sizeof averages);
        above = middle;
        middle = below;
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
    // 183 columns: eleven strips, and a twelfth that overlaps the eleventh;
    // the columns they share get the same values twice.
    for (int x = 0; x + kStripColumns <= kBlurWidth; x += kStripColumns) {
        blur_strip(canvas, output, kBlurFirstColumn + x);
    }
    blur_strip(canvas, output, kBlurFirstColumn + kBlurWidth - kStripColumns);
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
