// What `lanterns script check` finds in a stroke script: its size, where
// each pass's walk ends, its frames and strokes, strokes that write outside
// the canvas or that the blur never reads, and the playing time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "strokes/stroke_format.h"

namespace lanterns::tools {

// One pass walked as the program walks it (strokes::walk_pass).
struct PassWalk {
    strokes::ScriptPass pass{};
    strokes::PassStop stop;
    uint32_t last_item = 0;  // start of the last item walked: the overrunning one (overran)
    bool last_item_is_stroke = false;
    int frames = 0;
    int strokes = 0;
    int leaving_canvas = 0;                    // strokes with pixels outside the 65536-byte canvas
    std::optional<uint32_t> first_leaving_at;  // byte position of the first of them
    strokes::StrokeRecord first_leaving;
    int out_of_reach = 0;  // strokes none of whose pixels the blur reads
};

struct ScriptReport {
    size_t size = 0;
    PassWalk walks[2];
    // Whether the walk of pass 1 has an item starting where pass 2 starts,
    // and if not, where the item that covers that byte starts.
    bool pass2_start_on_item = false;
    std::optional<uint32_t> item_over_pass2_start;

    bool size_right() const { return size == strokes::kScriptFileBytes; }
    bool leaves_canvas() const { return walks[0].leaving_canvas + walks[1].leaving_canvas > 0; }
    bool valid() const;
    int frame_steps() const;
    double playing_seconds() const;
};

// Walks the items of the pass as the program does.
PassWalk walk_pass(std::span<const uint8_t> script, strokes::ScriptPass pass);

ScriptReport check_script(std::span<const uint8_t> script);

// The report as lines of text, its last line "valid" or "invalid: why".
std::string describe(const ScriptReport& report, const std::string& name);

}  // namespace lanterns::tools
