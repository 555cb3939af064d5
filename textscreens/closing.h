// `closing`: starts the music like the opening, writes its three pages three
// times over in block letters and returns the display to 80x25 text mode.
#pragma once

#include "machine/machine.h"

namespace lanterns::textscreens {

// Exit code 0 always. Without a music player it ends at once, having drawn
// nothing and left the video mode as it was.
int run_closing(machine::Machine& machine);

}  // namespace lanterns::textscreens
