#include "player/tune/instruments.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "player/tune/synth.h"

namespace lanterns::player::tune {

namespace {

constexpr double kTopHz =
    9600.0;  // partials stay below this, so that a note an octave up cannot alias

size_t frames_of(double seconds) {
    return static_cast<size_t>(seconds * kSynthRateHz);
}

// A sawtooth's partials through a gentle low-pass at `cutoff_hz`.
double saw_level(int partial, double hz, double cutoff_hz) {
    const double r = hz / cutoff_hz;
    return 1.0 / (partial * std::sqrt(1.0 + r * r * r * r));
}

// A lift of the partials around 3 kHz, up to three times their level,
// where small speakers and ears are most sensitive: it keeps a voice clear
// over the others without making it louder.
double presence(double hz) {
    const double x = (hz - 3000.0) / 1300.0;
    return 1.0 + 2.0 * std::exp(-x * x);
}

Envelope sustained(uint16_t attack_ticks, uint16_t release_ticks) {
    return Envelope{
        {{0, 0}, {attack_ticks, 64}, {static_cast<uint16_t>(attack_ticks + release_ticks), 0}}, 1};
}

// Sounds that play once and die away by themselves; a release ends them in
// a few ticks.
Envelope struck(uint16_t release_ticks) {
    return Envelope{{{0, 64}, {1, 64}, {static_cast<uint16_t>(1 + release_ticks), 0}}, 1};
}

Instrument make(const char* name, std::vector<float> signal, double pitch_hz, Envelope envelope,
                double peak = 0.9) {
    Instrument instrument;
    instrument.name = name;
    instrument.sample.frames = to_frames(signal, peak);
    tune_sample(instrument.sample, kSynthRateHz, pitch_hz);
    instrument.volume_envelope = std::move(envelope);
    return instrument;
}

// Five detuned sawtooths through a soft low-pass: a slow, warm pad that
// still has some air at the top. The voices differ by whole cycles a loop,
// so the two-second loop is seamless. The two pads differ in their
// detuning and phases, so that the same chord on the left and on the right
// does not sound as one voice in the middle.
Instrument pad(const char* name, const int (&detunes)[5], uint32_t seed) {
    const Loop loop = loop_for(261.63, 2.0);  // C-4
    std::vector<float> sum(loop.frames, 0.0f);
    for (const int detune : detunes) {
        const Loop voice_loop{loop.frames,
                              static_cast<uint32_t>(static_cast<int>(loop.cycles) + detune)};
        const std::vector<float> voice = additive(
            loop.frames, voice_loop, kTopHz,
            [](int partial, double hz, double) {
                return saw_level(partial, hz, 6000.0) * presence(hz);
            },
            static_cast<uint32_t>(seed + detune));
        for (size_t i = 0; i < loop.frames; ++i) sum[i] += voice[i];
    }
    Instrument instrument = make(name, sum, loop.hz(), sustained(40, 70));
    instrument.sample.loop_length = loop.frames;
    instrument.fadeout = 200;
    return instrument;
}

// A soft struck bell: partials 1, 2, 3 and a faint inharmonic shimmer,
// the higher ones dying away first.
Instrument bell() {
    const Loop loop = loop_for(440.0, 1.0);
    const size_t length = frames_of(2.4);
    std::vector<float> signal = additive(
        length, loop, kTopHz,
        [](int partial, double, double t) {
            static const double kLevels[] = {1.0, 0.5, 0.3, 0.12, 0.12, 0.06};
            if (partial > 6) return 0.0;
            const double onset = std::min(1.0, t / 0.004);
            return onset * kLevels[partial - 1] * std::exp(-t * (1.1 + 1.6 * (partial - 1)));
        },
        7);
    // The shimmer: 4.2 times the pitch, gone within a fifth of a second.
    const double base = loop.hz();
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        signal[i] +=
            static_cast<float>(0.12 * std::exp(-t * 14.0) * std::sin(kTwoPi * 4.2 * base * t));
    }
    Instrument instrument = make("bell", signal, base, struck(30));
    instrument.fadeout = 600;
    return instrument;
}

// A held, hollow lead: odd partials falling off fast, with a delayed vibrato.
Instrument glow() {
    const Loop loop = loop_for(440.0, 0.25);
    std::vector<float> signal = additive(
        loop.frames, loop, kTopHz,
        [](int partial, double, double) {
            if (partial % 2 == 0) return partial == 2 ? 0.12 : 0.0;
            return 1.0 / std::pow(partial, 1.25);
        },
        11);
    Instrument instrument = make("glow", signal, loop.hz(), sustained(6, 20), 0.8);
    instrument.sample.loop_length = loop.frames;
    instrument.fadeout = 400;
    instrument.vibrato_sweep = 40;
    instrument.vibrato_depth = 6;
    instrument.vibrato_rate = 12;
    return instrument;
}

// A plucked string: all partials at once, the upper ones fading fastest.
Instrument pluck() {
    const Loop loop = loop_for(523.25, 1.0);  // C-5
    const size_t length = frames_of(0.9);
    std::vector<float> signal = additive(
        length, loop, kTopHz,
        [](int partial, double hz, double t) {
            return presence(hz) * std::exp(-t * (4.0 + 0.6 * partial)) / std::pow(partial, 0.35);
        },
        13);
    Instrument instrument = make("pluck", signal, loop.hz(), struck(8));
    return instrument;
}

// A round bass: a sawtooth whose low-pass closes within a tenth of a
// second but stays open far enough that the second to sixth partials carry
// the line on speakers too small for its fundamental; the settled tone
// loops.
Instrument bass() {
    const Loop loop = loop_for(55.0, 0.2);
    const double settle = 0.4;
    const size_t length = frames_of(settle) + loop.frames;
    std::vector<float> signal = additive(
        length, loop, kTopHz,
        [settle](int partial, double hz, double t) {
            const double held = std::min(t, settle);
            const double cutoff = 700.0 + 2600.0 * std::exp(-held / 0.07);
            return saw_level(partial, hz, cutoff);
        },
        17);
    Instrument instrument = make("bass", signal, loop.hz(), sustained(1, 8));
    instrument.sample.loop_start = static_cast<uint32_t>(length - loop.frames);
    instrument.sample.loop_length = loop.frames;
    return instrument;
}

// Drums play at C-4, which is their own pitch.
constexpr double kDrumPitch = 261.6255653;

// A kick whose body settles at 58 Hz, with its second harmonic and a
// beater's click in the upper middle so that it is heard, not only felt.
Instrument kick() {
    const size_t length = frames_of(0.4);
    std::vector<float> signal(length);
    Noise noise(21);
    Filter click_filter;
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        phase += kTwoPi * (58.0 + 140.0 * std::exp(-t / 0.03)) / kSynthRateHz;
        const double body = std::sin(phase) + 0.25 * std::sin(2 * phase);
        const double click =
            t < 0.012 ? 0.9 * click_filter.step(noise.next(), 3200.0, 1.2).band * (1 - t / 0.012)
                      : 0.0;
        signal[i] =
            static_cast<float>(body * std::exp(-t / 0.16) * std::min(1.0, t / 0.001) + click);
    }
    return make("kick", signal, kDrumPitch, struck(4));
}

// A low tom for fills: a sine falling from 170 to 120 Hz, with a little
// skin noise.
Instrument tom() {
    const size_t length = frames_of(0.45);
    std::vector<float> signal(length);
    Noise noise(27);
    Filter filter;
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        phase += kTwoPi * (120.0 + 50.0 * std::exp(-t / 0.06)) / kSynthRateHz;
        const double skin = filter.step(noise.next(), 2500.0, 0.8).band * std::exp(-t / 0.03);
        signal[i] = static_cast<float>((std::sin(phase) + 0.3 * std::sin(2 * phase)) *
                                           std::exp(-t / 0.18) * std::min(1.0, t / 0.001) +
                                       0.5 * skin);
    }
    return make("tom", signal, kDrumPitch, struck(4));
}

Instrument snare() {
    const size_t length = frames_of(0.35);
    std::vector<float> signal(length);
    Noise noise(23);
    Filter filter;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        const double tone = std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.045);
        const Filter::Out noise_out = filter.step(noise.next(), 3800.0, 0.7);
        const double hiss = (noise_out.band + 0.5 * noise_out.high) * std::exp(-t / 0.11);
        signal[i] = static_cast<float>(0.55 * tone + 1.3 * hiss);
    }
    return make("snare", signal, kDrumPitch, struck(4));
}

std::vector<float> hiss(size_t length, double decay_seconds, uint32_t seed) {
    std::vector<float> signal(length);
    Noise noise(seed);
    Filter filter;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        const Filter::Out out = filter.step(noise.next(), 3600.0, 1.4);
        signal[i] = static_cast<float>((out.high + 1.5 * out.band) * std::exp(-t / decay_seconds));
    }
    return signal;
}

Instrument hat() {
    return make("hat", hiss(frames_of(0.12), 0.022, 29), kDrumPitch, struck(2));
}
Instrument openhat() {
    return make("openhat", hiss(frames_of(0.5), 0.14, 31), kDrumPitch, struck(6));
}

// Wind over open ground: noise through a slowly wandering band-pass. The
// loop's end is crossfaded into what comes before its start. The two winds
// wander differently, from different noise, so that the pair is wide.
Instrument wind(const char* name, uint32_t seed, double centre_hz, double period_seconds) {
    const size_t length = frames_of(6.0);
    const size_t fade = frames_of(1.0);
    const size_t loop_start = frames_of(1.0);
    std::vector<float> raw(length);
    Noise noise(seed);
    Filter filter;
    for (size_t i = 0; i < length; ++i) {
        const double t = i / kSynthRateHz;
        const double centre = centre_hz + 0.5 * centre_hz * std::sin(kTwoPi * t / period_seconds) +
                              150.0 * std::sin(kTwoPi * t / 1.3);
        const double gust = 0.75 + 0.25 * std::sin(kTwoPi * t / 2.3);
        raw[i] = static_cast<float>(filter.step(noise.next(), centre, 2.5).band * gust);
    }
    std::vector<float> signal = raw;
    for (size_t j = 0; j < fade; ++j) {
        const double w = static_cast<double>(j) / fade;
        const size_t at = length - fade + j;
        signal[at] = static_cast<float>(raw[at] * std::sqrt(1 - w) +
                                        raw[loop_start - fade + j] * std::sqrt(w));
    }
    Instrument instrument = make(name, signal, kDrumPitch, sustained(60, 80));
    instrument.sample.loop_start = static_cast<uint32_t>(loop_start);
    instrument.sample.loop_length = static_cast<uint32_t>(length - loop_start);
    return instrument;
}

// A breath that swells into the next section: noise opening up over two
// seconds and stopping at its loudest.
Instrument swell() {
    const size_t length = frames_of(1.9);
    std::vector<float> signal(length);
    Noise noise(41);
    Filter filter;
    for (size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / length;
        const double cutoff = 300.0 + 6000.0 * x * x;
        const double tail = i + 200 > length ? (length - i) / 200.0 : 1.0;
        signal[i] = static_cast<float>(filter.step(noise.next(), cutoff, 0.9).low * x * x * tail);
    }
    return make("swell", signal, kDrumPitch, struck(4));
}

}  // namespace

std::vector<std::string> instrument_names() {
    return {"pad",   "pad2", "bell", "glow",    "pluck", "bass",  "kick",
            "snare", "tom",  "hat",  "openhat", "wind",  "wind2", "swell"};
}

std::vector<Instrument> make_instruments() {
    std::vector<Instrument> instruments;
    for (size_t i = 0; i < instrument_names().size(); ++i)
        instruments.push_back(make_instrument(i));
    return instruments;
}

Instrument make_instrument(size_t index) {
    static const int kPadDetunes[] = {-3, -1, 0, 1, 3};
    static const int kPad2Detunes[] = {-4, -2, 0, 2, 4};
    switch (index) {
        case 0:
            return pad("pad", kPadDetunes, 100);
        case 1:
            return pad("pad2", kPad2Detunes, 300);
        case 2:
            return bell();
        case 3:
            return glow();
        case 4:
            return pluck();
        case 5:
            return bass();
        case 6:
            return kick();
        case 7:
            return snare();
        case 8:
            return tom();
        case 9:
            return hat();
        case 10:
            return openhat();
        case 11:
            return wind("wind", 37, 700.0, 3.1);
        case 12:
            return wind("wind2", 43, 950.0, 4.3);
        case 13:
            return swell();
        default:
            throw std::out_of_range("no instrument " + std::to_string(index));
    }
}

}  // namespace lanterns::player::tune
