// A clip's display matrix, as MP4 and MOV files carry it (a phone held
// upright stores its frames on their side with a quarter turn to show them
// by), and the frames turned and mirrored as it says, as players show them.
//
// The matrix maps a stored pixel (x, y) to where it shows:
//     x' = a x + c y + tx,   y' = b x + d y + ty
// with a, b, c, d in 16.16 fixed point, laid out row by row as
// {a, b, u, c, d, v, tx, ty, w}. Only the eight turns that keep pixels whole
// are shown (a quarter turn either way, a half turn, each mirrored or not);
// any other angle is taken as the nearest of them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/stroke_window.h"

namespace lanterns::tools {

struct DisplayTurn {
    bool swaps_sides = false;  // a quarter turn: shown columns are stored rows
    bool mirror_x = false;     // shown columns run from the stored far side
    bool mirror_y = false;     // shown rows run from the stored far side

    bool turns() const { return swaps_sides || mirror_x || mirror_y; }
    bool operator==(const DisplayTurn&) const = default;
};

DisplayTurn turn_of_matrix(const std::array<int32_t, 9>& matrix);

// The frame as it is shown: `frame` turned into `pixels` (its channels kept,
// rows packed), or `frame` itself when the turn turns nothing. A quarter
// turn trades the pixel's width and height too.
class FrameTurner {
  public:
    PixelView turn(const PixelView& frame, const DisplayTurn& turn);

  private:
    std::vector<uint8_t> pixels_;
};

}  // namespace lanterns::tools
