// Scales a picture into an output the way the layout says, on the processor:
// used when there is no graphics processor to do it (SDL's software renderer).
//
// Sharp layouts give what a prescale by whole multiples followed by a
// bilinear stretch gives: inside each source pixel its colour exactly, and a
// blend of two neighbours only in the one output pixel or so that straddles
// their border. The work is separable: each source row that the output shows
// is stretched across once per picture, into one of two rows kept at hand,
// and every output row is written once, as a copy of one of those rows or a
// blend of the two. A picture whose width is a whole multiple of the
// source's, with nothing to blend across, is stretched by plain repetition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "present/screen_argb.h"
#include "present/screen_layout.h"

namespace lanterns::present {

class PictureScaler {
  public:
    // Writes the whole output: the picture where the layout puts it, black
    // around it. `output_pitch` counts pixels.
    void scale(const ArgbPicture& picture, const ScreenLayout& layout, uint32_t* output,
               int output_width, int output_height, int output_pitch);

  private:
    // One output column or row: the two source pixels it takes from and the
    // weight of the second, in 256ths.
    struct Tap {
        int first = 0;
        int second = 0;
        uint32_t weight = 0;
    };

    // Output columns side by side: `copies` of source pixel `source` as it
    // is, then, when `weight` is not 0, one that blends it with the next.
    struct ColumnRun {
        uint16_t source = 0;
        uint16_t copies = 0;
        uint16_t weight = 0;
        uint8_t table = 0;  // which of neighbour_blends_ holds the blend
    };
    static constexpr size_t kMaxNeighbourTables = 4;
    static constexpr int kMaxRepeat = 6;

    // A source row stretched across; `source_row` -1 when it holds none.
    struct StretchedRow {
        int source_row = -1;
        std::vector<uint32_t> pixels;
    };

    static std::vector<Tap> taps(int output_size, int source_size, int prescale, bool smooth);
    void prepare(const ArgbPicture& picture, const ScreenLayout& layout);
    void prepare_column_blocks(const std::vector<Tap>& columns, int source_width);
    // Source row `row` stretched, kept at hand; the row held for `keep` stays.
    const uint32_t* stretched(const ArgbPicture& picture, int row, int keep);
    // Into a row of the output: each pixel column_multiple_ times.
    void repeat_row(const uint32_t* source, uint32_t* out) const;
    // Into a row kept at hand, which has room for three pixels more.
    void stretch_row(const uint32_t* source, uint32_t* stretched);

    std::vector<ColumnRun> column_runs_;
    // Each source pixel repeated this many times across, nothing blended;
    // 0 when the columns are not that plain.
    int column_multiple_ = 0;
    std::vector<Tap> rows_;
    int source_width_ = 0, source_height_ = 0;
    ScreenLayout layout_;
    std::array<StretchedRow, 2> stretched_rows_;
    std::vector<uint32_t> blended_source_;  // two source rows blended, before stretching
    // The weights of the blended columns, when there are few, and for each
    // the source row's pixels blended with their right-hand neighbours.
    std::vector<uint16_t> neighbour_weights_;
    std::vector<std::vector<uint32_t>> neighbour_blends_;
    // Where the processor has 32-byte vectors and the columns allow it, each
    // row is stretched eight columns at a time: for each block of eight its
    // first column's source pixel, each column's offset from that, and each
    // column's weight, twice over (one per 16-bit half of a pixel). Empty
    // otherwise.
    std::vector<int32_t> column_firsts_;
    std::vector<int32_t> column_offsets_;
    std::vector<uint16_t> column_weights_;
    std::vector<uint32_t> padded_source_;  // a source row with room for the last window
};

}  // namespace lanterns::present
