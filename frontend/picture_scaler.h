// Scales a picture into an output the way the layout says, on the processor:
// used when there is no graphics processor to do it (SDL's software renderer).
//
// Sharp layouts give what a prescale by whole multiples followed by a
// bilinear stretch gives: inside each source pixel its colour exactly, and a
// blend of two neighbours only in the one output pixel or so that straddles
// their border. The work is separable: each source row is stretched across
// once per picture, and every output row is a copy of one of those rows or a
// blend of two.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/screen_argb.h"
#include "frontend/screen_layout.h"

namespace lanterns::frontend {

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

    // A column that blends two source pixels.
    struct BlendedColumn {
        int x = 0;
        int second = 0;
        uint32_t weight = 0;
    };

    static std::vector<Tap> taps(int output_size, int source_size, int prescale, bool smooth);
    void prepare(const ArgbPicture& picture, const ScreenLayout& layout);
    void stretch_row(const uint32_t* source, uint32_t* stretched) const;

    std::vector<int> column_sources_;  // the first tap of every output column
    std::vector<BlendedColumn> blended_columns_;
    std::vector<Tap> rows_;
    int source_width_ = 0, source_height_ = 0;
    ScreenLayout layout_;
    std::vector<uint32_t> stretched_rows_;  // source_height_ rows of picture width
};

}  // namespace lanterns::frontend
