// Building blocks for synthesising the tune's instruments: band-limited
// additive tones, noise, filters, and the tuning of a sample to the module's
// pitch scale. All of it is plain arithmetic on a fixed seed, so the same
// build makes the same module.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "player/tune/module.h"

namespace lanterns::player::tune {

inline constexpr double kSynthRateHz = 32000.0;
inline constexpr double kTwoPi = 6.283185307179586;

// The instant, in seconds from the start, of a sample's frame `frame` (a
// count far below 2^53, so exact as a double).
inline double frame_seconds(size_t frame) {
    return static_cast<double>(frame) / kSynthRateHz;
}

// A tone of partials 1..n of loop.hz(), each with the level
// `level(partial, frequency_hz, seconds)` at that time, up to `top_hz`. Every
// partial makes a whole number of cycles in loop.frames, so the frames
// [length - loop.frames, length) loop without a seam when the levels hold
// still there.
struct Loop {
    uint32_t frames;
    uint32_t cycles;
    double hz() const { return cycles * kSynthRateHz / frames; }
};
std::vector<float> additive(
    size_t length_frames, const Loop& loop, double top_hz,
    const std::function<double(int partial, double hz, double seconds)>& level,
    uint32_t phase_seed);

// Deterministic white noise in -1..1.
class Noise {
  public:
    // Nearby seeds give unrelated streams: the seed is scrambled first.
    explicit Noise(uint32_t seed);
    float next();

  private:
    uint32_t state_;
};

// A two-pole state-variable filter: low, band and high outputs at once.
class Filter {
  public:
    struct Out {
        float low, band, high;
    };
    Out step(float in, double cutoff_hz, double resonance);

  private:
    float low_ = 0, band_ = 0;
};

// Scales to a peak of `peak` (of full scale) and rounds to 16 bits.
std::vector<int16_t> to_frames(const std::vector<float>& signal, double peak);

// Sets relative note and finetune so that the note C-4 plays a recording of
// pitch `pitch_hz` made at `rate_hz` at C-4 (261.63 Hz, A at 440 Hz), and any
// other note at its own pitch. The module library, like the format's first
// players, tunes in sixteenths of a semitone, so the finetune is a multiple
// of 8 and a pitch between those steps plays up to 3 cents off: make the
// recording at tunable_pitch_hz() to have it exact.
void tune_sample(Sample& sample, double rate_hz, double pitch_hz);

// The pitch nearest `nominal_hz` that a recording at kSynthRateHz can be
// tuned to exactly.
double tunable_pitch_hz(double nominal_hz);

// A loop of about `seconds` holding whole cycles of (very nearly) the
// tunable pitch nearest `nominal_hz`, for additive().
Loop loop_for(double nominal_hz, double seconds);

}  // namespace lanterns::player::tune
