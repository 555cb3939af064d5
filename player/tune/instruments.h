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

// Some instruments (the pads) are the sum of voices, which can be made at
// once too: the count of voices of the one at `index` (1 for one that is
// made whole), each voice's signal, and the instrument from all of them in
// order, which is make_instrument(index).
size_t instrument_voice_count(size_t index);
std::vector<float> make_instrument_voice(size_t index, size_t voice);
Instrument instrument_from_voices(size_t index, const std::vector<std::vector<float>>& voices);

}  // namespace lanterns::player::tune
