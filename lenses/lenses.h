// The program `lenses`: the tiled picture under two globes for 777 frames,
// then the smear that wipes them away.
#pragma once

#include "machine/machine.h"

namespace lanterns::lenses {

// Plays the program on `machine` and returns its exit code: 0 at its end or
// at a key, 1 after a failure stop.
int run_lenses(machine::Machine& machine);

}  // namespace lanterns::lenses
