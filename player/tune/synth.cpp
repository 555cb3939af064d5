/*
 * Builds instrument sounds as float signals, then scales them to 16-bit frames and finds the note
 * settings that play them in tune. A looped tone starts in loop_for, whose whole cycles additive
 * relies on for a seamless loop. tune_sample and tunable_pitch_hz round through the same
 * in_sixteenths, so a recording made at the second's pitch loses nothing in the first. Noise and
 * Filter carry state from call to call, so their output depends on call order.
 */
#include "player/tune/synth.h"

#include <algorithm>
#include <cmath>

namespace lanterns::player::tune {

std::vector<float> additive(size_t length_frames, const Loop& loop, double top_hz,
                            const std::function<double(int, double, double)>& level,
                            uint32_t phase_seed) {
    std::vector<float> out(length_frames, 0.0f);
    Noise phases(phase_seed);
    const uint32_t loop_frames = loop.frames;
    const double base_hz = loop.hz();
    // Needs loop.frames and loop.cycles above zero: a base of 0 Hz would never pass top_hz.
    for (int partial = 1; partial * base_hz <= top_hz; ++partial) {
        const double hz = partial * base_hz;
        // Random starting phases keep the sum from piling up into spikes.
        const double phase = kTwoPi * (phases.next() * 0.5 + 0.5);
        // Whole cycles per loop: the phase step, taken modulo the loop, is exact.
        const uint64_t cycles = static_cast<uint64_t>(partial) * loop.cycles;
        for (size_t frame = 0; frame < length_frames; ++frame) {
            const double seconds = frame_seconds(frame);
            const double a = level(partial, hz, seconds);
            if (a == 0.0) continue;
            // With 320 frames and 3 cycles, partial 2 has 6 cycles: frame 320 gives 1920 % 320 =
            // 0, the phase of frame 0. The product is 64-bit so that long signals do not wrap it.
            const uint64_t step = (cycles * frame) % loop_frames;
            out[frame] += static_cast<float>(
                a * std::sin(phase + kTwoPi * static_cast<double>(step) / loop_frames));
        }
    }
    return out;
}

Noise::Noise(uint32_t seed) {
    uint32_t x = seed + 0x9E3779B9u;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    x ^= x >> 16;
    // Xorshift maps zero to zero for ever, so a zero state is replaced.
    state_ = x ? x : 1;
}

float Noise::next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

Filter::Out Filter::step(float in, double cutoff_hz, double resonance) {
    // Two passes per frame (twice the rate) keep it stable up to a quarter
    // of the rate.
    const double hz = std::clamp(cutoff_hz, 10.0, kSynthRateHz / 4);
    // The divisor is twice the doubled rate; at the 8000 Hz ceiling f is 2 sin(pi/8), about 0.77.
    const float f = static_cast<float>(2.0 * std::sin(kTwoPi * hz / (4 * kSynthRateHz)));
    const float q = static_cast<float>(1.0 / std::max(resonance, 0.5));
    Out out{};
    for (int pass = 0; pass < 2; ++pass) {
        // The order matters: high uses the new low_ but the old band_, and band_ then takes the
        // new high. The second pass's outputs are returned.
        low_ += f * band_;
        const float high = in - low_ - q * band_;
        band_ += f * high;
        out = {low_, band_, high};
    }
    return out;
}

std::vector<int16_t> to_frames(const std::vector<float>& signal, double peak) {
    float largest = 0.0f;
    for (const float v : signal) largest = std::max(largest, std::abs(v));
    // Silence keeps a scale of 0 instead of dividing by zero. A peak of 0.5 with a largest value
    // of 2.0 gives 8191.75.
    const double scale = largest > 0 ? peak * 32767.0 / largest : 0.0;
    std::vector<int16_t> frames(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        frames[i] =
            static_cast<int16_t>(std::lround(std::clamp(signal[i] * scale, -32767.0, 32767.0)));
    }
    return frames;
}

namespace {

constexpr double kMiddleCHz = 261.6255653;
constexpr double kC4PlaybackHz = 8363.0;

// Semitones from C-4 at 8363 Hz to the playback rate that sounds `pitch_hz`.
double tuning_semitones(double rate_hz, double pitch_hz) {
    return 12.0 * std::log2(rate_hz / kC4PlaybackHz) - 12.0 * std::log2(pitch_hz / kMiddleCHz);
}

double in_sixteenths(double semitones) {
    return std::round(semitones * 16.0) / 16.0;
}

}  // namespace

void tune_sample(Sample& sample, double rate_hz, double pitch_hz) {
    // C-4 with relative note r and finetune f plays at 8363 x 2^((r + f/128)/12) Hz.
    const long sixteenths = std::lround(in_sixteenths(tuning_semitones(rate_hz, pitch_hz)) * 16.0);
    long relative = sixteenths / 16;
    // Division truncates towards zero, so fine is -15..15 here and is folded to -8..7. For
    // example, 379 sixteenths split into 23 and 11, which become 24 and -5.
    long fine = sixteenths - relative * 16;
    if (fine > 7) {
        fine -= 16;
        ++relative;
    } else if (fine < -8) {
        fine += 16;
        --relative;
    }
    sample.relative_note = static_cast<int8_t>(relative);
    sample.finetune = static_cast<int8_t>(fine * 8);
}

double tunable_pitch_hz(double nominal_hz) {
    const double exact = in_sixteenths(tuning_semitones(kSynthRateHz, nominal_hz));
    // Inverts tuning_semitones: middle C needs about 23.232 semitones, rounds to 23.25 and comes
    // back as about 261.35 Hz.
    return kMiddleCHz * (kSynthRateHz / kC4PlaybackHz) * std::pow(2.0, -exact / 12.0);
}

Loop loop_for(double nominal_hz, double seconds) {
    const double hz = tunable_pitch_hz(nominal_hz);
    const uint32_t cycles = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(hz * seconds)));
    // Rounding moves the length by at most half a frame, so more cycles bring hz() closer to the
    // pitch.
    return Loop{static_cast<uint32_t>(std::lround(cycles * kSynthRateHz / hz)), cycles};
}

}  // namespace lanterns::player::tune
