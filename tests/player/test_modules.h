// Small modules for the player's tests, made with the tune maker's writer.
#pragma once

#include <cstdint>
#include <vector>

#include "player/music_source.h"
#include "player/tune/module.h"

namespace lanterns::testing {

// A sine of `pitch_hz` as a looping instrument, tuned so that each note
// plays at its own pitch.
player::tune::Instrument sine_instrument(double pitch_hz, bool loop = true);

// Two channels, one pattern of `rows` rows played once (the song then starts
// again), a sine note on channel 0 at every `note_every` rows (0: only row 0).
// `effects` set the effect of channel 1 at a row: {row, effect, parameter}.
struct RowEffect {
    int row;
    uint8_t effect;
    uint8_t parameter;
};
player::tune::Module sine_song(int tempo_bpm, int speed, int rows, int note_every = 0,
                               const std::vector<RowEffect>& effects = {});
std::vector<uint8_t> sine_song_bytes(int tempo_bpm, int speed, int rows, int note_every = 0,
                                     const std::vector<RowEffect>& effects = {});

// The source of a module the test made, which the player must be able to
// read; a module it refuses fails the test with the reason.
player::MusicSource source_of(std::vector<uint8_t> bytes);

}  // namespace lanterns::testing
