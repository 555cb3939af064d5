/*
 * Builds a one-pattern song around a generated sine, serialises it with the tune maker's writer
 * and opens the bytes as a music source. The sound tests thus go through real module parsing while
 * the expected tone, tempo and row count stay under their control.
 */
#include "test_modules.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "player/tune/synth.h"
#include "player/tune/xm_writer.h"

namespace lanterns::testing {

using namespace player::tune;

Instrument sine_instrument(double pitch_hz, bool loop) {
    // 64 whole cycles in the sample, so that its loop is seamless, at a
    // pitch that the module's tuning can hold exactly.
    const double rate_hz = kSynthRateHz;
    const size_t frames =
        static_cast<size_t>(std::lround(64 * rate_hz / tunable_pitch_hz(pitch_hz)));
    // Rounding to whole frames shifts the pitch slightly, so it is worked out again from the real
    // length; tuning by the requested pitch would leave that error in.
    const double exact_hz = 64 * rate_hz / static_cast<double>(frames);
    Instrument instrument;
    instrument.name = "sine";
    for (size_t i = 0; i < frames; ++i) {
        instrument.sample.frames.push_back(static_cast<int16_t>(std::lround(
            20000 * std::sin(kTwoPi * 64 * static_cast<double>(i) / static_cast<double>(frames)))));
    }
    if (loop) instrument.sample.loop_length = static_cast<uint32_t>(frames);
    tune_sample(instrument.sample, rate_hz, exact_hz);
    return instrument;
}

Module sine_song(int tempo_bpm, int speed, int rows, int note_every,
                 const std::vector<RowEffect>& effects) {
    Module module;
    module.name = "test song";
    module.channels = 2;
    module.speed = speed;
    module.tempo_bpm = tempo_bpm;
    module.order = {0};
    Pattern pattern;
    pattern.rows = rows;
    // Cells lie row by row, two to a row: channel 0 at row * 2, channel 1 just after it.
    pattern.cells.assign(static_cast<size_t>(rows) * 2, Cell{});
    for (int row = 0; row < rows; ++row) {
        // The test for a positive note_every also keeps the modulo from dividing by zero. With 64
        // rows and 16, notes fall on rows 0, 16, 32 and 48.
        if (row == 0 || (note_every > 0 && row % note_every == 0))
            pattern.cells[row * 2] = Cell{49, 1, 0, 0, 0};
    }
    for (const RowEffect& effect : effects) {
        // Each effect.row must be from 0 to rows - 1; a later effect on the same row replaces the
        // earlier.
        pattern.cells[effect.row * 2 + 1] = Cell{0, 0, 0, effect.effect, effect.parameter};
    }
    module.patterns.push_back(pattern);
    module.instruments.push_back(sine_instrument(261.6255653));
    return module;
}

std::vector<uint8_t> sine_song_bytes(int tempo_bpm, int speed, int rows, int note_every,
                                     const std::vector<RowEffect>& effects) {
    return write_xm(sine_song(tempo_bpm, speed, rows, note_every, effects));
}

player::MusicSource source_of(std::vector<uint8_t> bytes) {
    auto source = player::MusicSource::open(std::move(bytes), "test module");
    if (!source) throw std::runtime_error(source.error());
    return std::move(*source);
}

}  // namespace lanterns::testing
