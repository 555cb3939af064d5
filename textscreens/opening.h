// `opening`: starts the music, switches to mode 13h and writes the title page
// and two credit pages in block letters. It leaves mode 13h and its last page
// on the screen for the parts that follow.
#pragma once

#include "machine/machine.h"

namespace lanterns::textscreens {

// Exit code 0 always: after page 3, at a key, and at once (having drawn
// nothing) when no music player answers.
int run_opening(machine::Machine& machine);

}  // namespace lanterns::textscreens
