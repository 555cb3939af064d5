// The opening's sound as the player renders it in-process, for comparing with
// what a recording or a sound device received.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::testing {

// Interleaved stereo frames of `opening` with a key at `key_seconds`, from
// the machine's start to `extra_ticks` (at most one refresh) after the final
// latch; a run's sound ends one refresh after it, its last 10 ms fading out.
std::vector<float> opening_sound(double key_seconds, uint64_t extra_ticks);

}  // namespace lanterns::testing
