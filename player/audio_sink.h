// Something that takes the run's sound: a window's audio device, a recorder.
// The sound is 48 kHz stereo floats from the machine's start, handed over in
// order as machine time passes (sound_track.h).
#pragma once

#include <cstdint>
#include <span>

#include "machine/timing.h"

namespace lanterns::player {

inline constexpr uint32_t kSampleRateHz = 48000;

// Frames due by machine time `ticks` (dot-clock ticks since the start):
// floor(ticks x 48000 / 25175000), the whole seconds apart from the rest so
// that nothing overflows.
constexpr uint64_t frames_due(uint64_t ticks) {
    return ticks / machine::kDotClockHz * kSampleRateHz +
           ticks % machine::kDotClockHz * kSampleRateHz / machine::kDotClockHz;
}

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // The next frames of the run, interleaved left, right.
    virtual void on_audio(std::span<const float> stereo) = 0;
};

}  // namespace lanterns::player
