// Making a stroke script from an input's frames: each frame's bright areas
// traced as gradient runs into the effect's canvas, so that the glow the
// program shows follows the input.
//
// The maker plays the program's frame step alongside (the same blur and
// decay): before each frame it knows what the canvas holds, what the glow of
// the frames before left there, drifted a row up and five levels darker.
// Each canvas row should hold the colours whose blur, a row higher, shows
// the input's brightness; the row's plan (gradient_runs.h) says what each
// number of runs would take off its error, and the frame's runs go to the
// rows where they take off most. So moving edges, fading glow and trails
// that must be put out all compete for the same runs.
//
// The byte budget is spread where the picture changes: each frame's share
// grows with how much its input differs from the frame before. The script's
// three stretches (bytes 0..986, 986..135220 that the second pass replays,
// and the rest to 324102) each hold a whole number of frames chosen by that
// share, the frame count of each one more than a multiple of four, so that
// markers and records meet each stretch's end exactly; runs a stretch does
// not use are records without effect (row 0, outside the blur's reach).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/glow_follows.h"
#include "tools/stroke_window.h"

namespace lanterns::tools {

// The number of refreshes (frames of the first pass) for a playing length:
// the nearest that the script's stretches can be laid out with (three more
// than a multiple of four), at least 3.
int pass_refreshes(double length_seconds);

struct MadeScript {
    std::vector<uint8_t> bytes;  // the whole file, 324104 bytes
    int pass1_frames = 0;
    int pass2_frames = 0;
    int strokes = 0;         // runs that draw
    int filler_strokes = 0;  // records without effect that fill stretches
    GlowFollows follows;     // how the glow it plays follows the input
};

// The longest first pass whose runs come often enough to keep the input's
// outlines: past it a refresh gets fewer runs than the glow's fading takes
// away (on real footage the edges figure stays at 0.5 or more up to it).
inline constexpr double kLongestDetailedSeconds = 30;

// One line saying that the pass of `made`, `pass_seconds` long and playing
// for `playing_seconds` with both passes, is too long for its detail, with
// the length that keeps it; empty for a pass that keeps it.
std::string long_pass_note(const MadeScript& made, double pass_seconds, double playing_seconds);

// Whether the painters tried run on threads of their own or one after
// another (where there are no threads); the script is the same.
enum class Running { in_parallel, one_after_another };

// `frames` holds the input frame each refresh of the first pass shows; its
// size is a pass_refreshes() count.
MadeScript make_stroke_script(std::span<const WindowImage* const> frames,
                              Running running = Running::in_parallel);

}  // namespace lanterns::tools
