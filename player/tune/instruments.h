// The tune's instruments, synthesised: no recorded sound goes into them.
#pragma once

#include <string>
#include <vector>

#include "player/tune/module.h"

namespace lanterns::player::tune {

// The instruments in the module's order, by the names a score uses.
std::vector<std::string> instrument_names();

// The instruments themselves, in the order and with the names of
// instrument_names().
std::vector<Instrument> make_instruments();

// The one at `index` of instrument_names(), made alone (each is made on its
// own, so they can be made at once).
Instrument make_instrument(size_t index);

}  // namespace lanterns::player::tune
