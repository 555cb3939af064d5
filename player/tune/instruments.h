// The tune's instruments, synthesised: no recorded sound goes into them.
#pragma once

#include <vector>

#include "player/tune/module.h"

namespace lanterns::player::tune {

// pad, bell, glow, pluck, bass, kick, snare, hat, openhat, wind, swell, in
// this order; a score names them by these names.
std::vector<Instrument> make_instruments();

}  // namespace lanterns::player::tune
