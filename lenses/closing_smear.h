// The closing smear: in rows 43..158 of the work frame every row is
// overwritten from a moving column to the right edge with the row's colour at
// that column. The column walks from the right edge to the left, two columns
// per shown step, so the lenses dissolve into horizontal streaks and then
// into the background colour that lies left of them.
#pragma once

#include <cstdint>

#include "common/host.h"

namespace lanterns::lenses {

inline constexpr uint16_t kFirstSmearRow = 43;
inline constexpr uint16_t kLastSmearRow = 158;

// For rows 43..158: columns column + 1 .. 319 take the colour at `column`.
void smear_pass(uint8_t* work_frame, uint16_t column);

// 159 steps, each two passes (columns 320 - 2k and 319 - 2k), a window copy
// and a key check; a waiting key ends the program after that step's copy.
// Ends the program with code 0.
[[noreturn]] void closing_smear(common::Host& host, uint8_t* work_frame);

}  // namespace lanterns::lenses
