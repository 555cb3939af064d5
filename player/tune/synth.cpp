#include "player/tune/synth.h"

#include <algorithm>
#include <cmath>

namespace lanterns::player::tune {

std::vector<float> additive(size_t length_frames, uint32_t loop_frames, uint32_t cycles_per_loop,
                            double top_hz, const std::function<double(int, double, double)>& level,
                            uint32_t phase_seed) {
    std::vector<float> out(length_frames, 0.0f);
    Noise phases(phase_seed);
    const double base_hz = loop_frequency_hz(loop_frames, cycles_per_loop);
    for (int partial = 1; partial * base_hz <= top_hz; ++partial) {
        const double hz = partial * base_hz;
        // Random starting phases keep the sum from piling up into spikes.
        const double phase = kTwoPi * (phases.next() * 0.5 + 0.5);
        // Whole cycles per loop: the phase step, taken modulo the loop, is exact.
        const uint64_t cycles = static_cast<uint64_t>(partial) * cycles_per_loop;
        for (size_t frame = 0; frame < length_frames; ++frame) {
            const double seconds = frame / kSynthRateHz;
            const double a = level(partial, hz, seconds);
            if (a == 0.0) continue;
            const uint64_t step = (cycles * frame) % loop_frames;
            out[frame] += static_cast<float>(a * std::sin(phase + kTwoPi * step / loop_frames));
        }
    }
    return out;
}

Noise::Noise(uint32_t seed) {
    uint32_t x = seed + 0x9E3779B9u;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    x ^= x >> 16;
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
    const float f = static_cast<float>(2.0 * std::sin(kTwoPi * hz / (4 * kSynthRateHz)));
    const float q = static_cast<float>(1.0 / std::max(resonance, 0.5));
    Out out{};
    for (int pass = 0; pass < 2; ++pass) {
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
    const double scale = largest > 0 ? peak * 32767.0 / largest : 0.0;
    std::vector<int16_t> frames(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        frames[i] =
            static_cast<int16_t>(std::lround(std::clamp(signal[i] * scale, -32767.0, 32767.0)));
    }
    return frames;
}

void tune_sample(Sample& sample, double rate_hz, double pitch_hz) {
    // C-4 with relative note r and finetune f plays at 8363 x 2^((r + f/128)/12) Hz.
    const double semitones =
        12.0 * std::log2(rate_hz / 8363.0) - 12.0 * std::log2(pitch_hz / 261.6255653);
    const long steps = std::lround(semitones * 128.0);
    long relative = steps / 128;
    long fine = steps - relative * 128;
    if (fine > 63) {
        fine -= 128;
        ++relative;
    } else if (fine < -64) {
        fine += 128;
        --relative;
    }
    sample.relative_note = static_cast<int8_t>(relative);
    sample.finetune = static_cast<int8_t>(fine);
}

}  // namespace lanterns::player::tune
