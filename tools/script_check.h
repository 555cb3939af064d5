// What `lanterns script check` finds in a stroke script: its size, where
// each pass's walk ends, its frames and strokes, strokes that write outside
// the canvas or that the blur never reads, and the playing time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/stroke_format.h"

namespace lanterns::tools {

struct PassWalk {
    enum class Ending {
        met_end,  // the position equalled the end: the pass ends there
        overran,  // an item starting before the end reaches past it
        ran_out,  // the data ends before the end is reached
    };
    ScriptPass pass{};
    Ending ending = Ending::met_end;
    uint32_t stop = 0;       // where the walk stopped
    uint32_t last_item = 0;  // start of the overrunning item (overran)
    bool last_item_is_stroke = false;
    int frames = 0;
    int strokes = 0;
    int leaving_canvas = 0;                    // strokes with pixels outside the 65536-byte canvas
    std::optional<uint32_t> first_leaving_at;  // byte position of the first of them
    StrokeRecord first_leaving;
    int out_of_reach = 0;  // strokes none of whose pixels the blur reads
};

struct ScriptReport {
    size_t size = 0;
    PassWalk walks[2];
    // Whether the walk of pass 1 has an item starting where pass 2 starts,
    // and if not, where the item that covers that byte starts.
    bool pass2_start_on_item = false;
    std::optional<uint32_t> item_over_pass2_start;

    bool size_right() const { return size == kScriptFileBytes; }
    bool leaves_canvas() const { return walks[0].leaving_canvas + walks[1].leaving_canvas > 0; }
    bool valid() const;
    int frame_steps() const { return walks[0].frames + walks[1].frames + kEndingFrames; }
    double playing_seconds() const;
};

// Walks the items from `pass.start` as the player does.
PassWalk walk_pass(std::span<const uint8_t> script, ScriptPass pass);

ScriptReport check_script(std::span<const uint8_t> script);

// The report as lines of text, its last line "valid" or "invalid: why".
std::string describe(const ScriptReport& report, const std::string& name);

}  // namespace lanterns::tools
