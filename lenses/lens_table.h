// A lens's (source offset, destination offset) pairs in the layout that a
// frame applies fastest.
//
// Every row of a disc is one unbroken run of destinations, at least 19 long.
// The table cuts each run into blocks of eight consecutive destinations (the
// last block of a row overlaps the one before it and rewrites a few pixels
// with the same bytes), so applying a block is eight byte loads and one
// eight-byte store, with no per-pixel destination and no loop over a run of
// unknown length. The result is the same as applying the pairs one by one:
// each destination gets the byte at origin + its source offset.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lenses/lens_geometry.h"

namespace lanterns::lenses {

class LensTable {
  public:
    explicit LensTable(const LensGeometry& geometry);

    // work_frame[d] := origin[s] for every pair (s, d); `origin` points at
    // the lens's origin in the tiled picture.
    void apply(const uint8_t* origin, uint8_t* work_frame) const;

    uint32_t pair_count() const { return pair_count_; }

    static constexpr int kBlockPixels = 8;

  private:
    struct Block {
        uint32_t destination;  // of the block's first pixel
        std::array<uint32_t, kBlockPixels> sources;
    };

    std::vector<Block> blocks_;
    uint32_t pair_count_ = 0;
};

}  // namespace lanterns::lenses
