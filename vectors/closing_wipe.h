// The last effect of `vectors`: two black edges close over the last roller
// frame, one from the top and one from the bottom, one row per refresh, until
// they meet; then the program ends.
#pragma once

#include "common/host.h"

namespace lanterns::vectors {

// Works in VGA memory itself. Ends the program, early on a key.
[[noreturn]] void closing_wipe(common::Host& host);

}  // namespace lanterns::vectors
