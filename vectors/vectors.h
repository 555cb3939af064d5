// The program `vectors`: six glowing wireframe scenes, then the picture
// roller and the closing wipe.
#pragma once

#include "machine/machine.h"

namespace lanterns::vectors {

// Runs the program on `machine` and returns its exit code.
int run_vectors(machine::Machine& machine);

}  // namespace lanterns::vectors
