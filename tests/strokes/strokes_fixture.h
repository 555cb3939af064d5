// Stroke scripts for the tests: records and markers as bytes, whole script
// files laid out around the two passes, and a run of the program on one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "strokes/stroke_script.h"

namespace lanterns::strokes::testing {

using Bytes = std::vector<uint8_t>;

Bytes record_bytes(const StrokeRecord& record);
Bytes marker_bytes();
Bytes concat(const std::vector<Bytes>& items);

// A script file whose pass items are the given bytes: `head` from byte 0,
// `second_pass` from byte 986 (where the second pass starts), `tail` from byte
// 135220 (where it ends). Each stretch is padded with one-pixel strokes at
// canvas offset 0, which nothing ever shows, and must leave a multiple of 8
// bytes for them; a stretch of strokes and one marker does. The last two bytes
// are FFh FFh, which the first pass must not read as a marker.
Bytes script_file(const Bytes& head, const Bytes& second_pass, const Bytes& tail);

// One marker in each stretch: four frame steps in the passes.
Bytes plain_script_file();

struct ProgramRun {
    int exit_code = -1;
    std::string printed;
    std::vector<machine::LatchedImage> frames;  // frame i as latched after it
    // The machine when the run is over.
    machine::VideoMode mode = machine::VideoMode::text80x25;
    std::string top_text_row;
    machine::Dac6 dac6{};
    size_t keys_waiting = 0;
};

struct RunOptions {
    const Bytes* file = nullptr;  // no file in the folder when null
    bool read_only = false;
    std::vector<uint64_t> key_press_ticks = {};
    uint64_t memory_pool_bytes = machine::kDefaultMemoryPoolBytes;
};

ProgramRun run_strokes_with(const RunOptions& options);

// The start of refresh k, the instant the k-th frame step (from 0) shows.
uint64_t refresh_start(uint64_t k);

}  // namespace lanterns::strokes::testing
