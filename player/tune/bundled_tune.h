// The tune that the player plays when no other module is given: made from
// score.txt by make_tune at build time.
#pragma once

#include <cstdint>
#include <span>

namespace lanterns::player::tune {

std::span<const uint8_t> bundled_tune();

}  // namespace lanterns::player::tune
