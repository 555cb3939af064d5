/*
 * Splits one disc's pixel list into eight-pixel blocks once, then replays them each frame. The
 * constructor fixes the offsets; apply only reads them, so a moving lens needs just a different
 * origin pointer. Gathering and storing must agree on byte order: source k ends up at destination
 * + k.
 */
#include "lenses/lens_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/invariant.h"

namespace lanterns::lenses {

namespace {

// The block's eight bytes as one little-endian word; the index sequence
// spells the eight loads out without relying on the optimiser to unroll.
template <size_t... k>
uint64_t gather_word(const uint8_t* origin, const std::array<uint32_t, sizeof...(k)>& sources,
                     std::index_sequence<k...>) {
    // Widening to 64 bits before the shift matters: byte 7 moves by 56 bits, too far for an int.
    return ((uint64_t{origin[sources[k]]} << (8 * k)) | ...);
}

void store_word(uint8_t* destination, uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        // memcpy because a block may start at any column, so the destination need not be aligned.
        std::memcpy(destination, &word, sizeof word);
    } else {
        for (size_t k = 0; k < sizeof word; ++k)
            destination[k] = static_cast<uint8_t>(word >> (8 * k));
    }
}

}  // namespace

LensTable::LensTable(const LensGeometry& geometry) {
    const std::vector<LensPixel> pixels = build_lens_pixels(geometry);
    // Counts pixels, not block slots, which overlaps would inflate.
    pair_count_ = static_cast<uint32_t>(pixels.size());
    size_t run_start = 0;
    while (run_start < pixels.size()) {
        size_t run_end = run_start + 1;
        while (run_end < pixels.size() && pixels[run_end].y == pixels[run_start].y &&
               pixels[run_end].x == pixels[run_end - 1].x + 1) {
            ++run_end;
        }
        const size_t run_length = run_end - run_start;
        // Every row of a lens is at least one block of pixels long.
        LANTERNS_ASSERT(run_length >= kBlockPixels);
        for (size_t offset = 0; offset < run_length; offset += kBlockPixels) {
            // A run of 19 gives starts 0, 8 and min(16, 11) = 11, so pixels 11 to 15 are stored
            // twice. A run under eight would wrap the unsigned subtraction.
            const size_t first = run_start + std::min(offset, run_length - kBlockPixels);
            Block block{destination_offset(geometry, pixels[first]), {}};
            for (int k = 0; k < kBlockPixels; ++k) {
                block.sources[k] = source_offset(geometry, pixels[first + k]);
            }
            blocks_.push_back(block);
        }
        run_start = run_end;
    }
}

void LensTable::apply(const uint8_t* origin, uint8_t* work_frame) const {
    for (const Block& block : blocks_) {
        store_word(work_frame + block.destination,
                   gather_word(origin, block.sources, std::make_index_sequence<kBlockPixels>{}));
    }
}

}  // namespace lanterns::lenses
