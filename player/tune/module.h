// A tracker module as the tune maker builds it: instruments with their
// synthesised samples, patterns of cells, and the order they play in. It is
// written out as an extended module (xm_writer.h) for the player to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanterns::player::tune {

inline constexpr uint8_t kNoNote = 0;
inline constexpr uint8_t kNoteOff = 97;  // releases the note: envelope past its sustain, fadeout
inline constexpr uint8_t kMaxNote = 96;  // notes 1..96 are C-0..B-7

// One point of an envelope: the tick since the note began, and the level
// 0..64.
struct EnvelopePoint {
    uint16_t tick = 0;
    uint16_t level = 0;
};

// A volume envelope; empty points means none (the note holds its volume
// until it is released, then falls silent at once unless fadeout is set).
struct Envelope {
    std::vector<EnvelopePoint> points;  // at most 12
    int sustain_point = -1;             // index held while the note is down, or -1
};

struct Sample {
    std::vector<int16_t> frames;
    uint32_t loop_start = 0;   // in frames
    uint32_t loop_length = 0;  // 0: plays once
    uint8_t volume = 64;       // 0..64
    uint8_t panning = 128;     // 0 left .. 255 right
    // Tuning: the note C-4 plays the frames at 8363 Hz shifted by
    // relative_note semitones and finetune/128 of a semitone.
    int8_t relative_note = 0;
    int8_t finetune = 0;
};

struct Instrument {
    std::string name;
    Sample sample;
    Envelope volume_envelope;
    uint16_t fadeout = 0;  // after release, the volume falls by fadeout/32768 a tick
    // Automatic vibrato: sine, reaching its depth after sweep ticks.
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
};

// What one channel does on one row. Zero in a field means "nothing".
struct Cell {
    uint8_t note = kNoNote;  // 1..96, or kNoteOff
    uint8_t instrument = 0;  // 1-based
    uint8_t volume = 0;      // volume column: 0x10 + level (0..64) sets the level
    uint8_t effect = 0;
    uint8_t parameter = 0;
    bool operator==(const Cell&) const = default;
};

struct Pattern {
    int rows = 64;            // 1..256
    std::vector<Cell> cells;  // rows x channels, row by row
};

struct Module {
    std::string name;  // up to 20 characters
    int channels = 8;  // even, 2..32
    int speed = 6;     // ticks per row
    int tempo_bpm = 125;
    int restart_position = 0;
    std::vector<uint8_t> order;  // pattern numbers in playing order
    // The order entries where the tune's sections begin, first to last. Not
    // part of the file: the score says it, for checking the tune against
    // the show.
    std::vector<size_t> section_starts;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The effect that sets a channel's panning (parameter 0..255).
inline constexpr uint8_t kEffectSetPanning = 0x08;
// The effect that sets the ticks per row (parameter 1..31).
inline constexpr uint8_t kEffectSetSpeed = 0x0F;

}  // namespace lanterns::player::tune
