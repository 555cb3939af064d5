// The stroke script made from a person's clip or animated GIF in the page:
// the browser decodes the frames and hands them over one at a time, each
// with its start and its length in seconds; the same C++ as
// `lanterns script make` lays them into the effect's window, picks the frame
// each refresh shows and makes the script, with the figures the command
// prints. The page holds one making at a time, as an object it is given.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/clip_timeline.h"
#include "tools/glow_follows.h"
#include "tools/rgb_image.h"
#include "tools/script_check.h"
#include "tools/script_maker.h"

namespace {

using lanterns::tools::ClipTimeline;
using lanterns::tools::Framing;

// The playing length of the first pass, as `script make` has it by default.
constexpr double kPassSeconds = 20;

struct ScriptMaking {
    ScriptMaking(Framing framing_wanted, int refreshes_wanted)
        : framing(framing_wanted),
          refreshes(refreshes_wanted),
          timeline(0, refreshes_wanted, framing_wanted) {}

    Framing framing;
    int refreshes;
    ClipTimeline timeline;
    double end_seconds = 0;     // where the last frame given ends
    std::vector<uint8_t> room;  // the pixels of the frame being given
    int room_width = 0;
    int room_height = 0;
    int room_channels = 0;
    std::vector<uint8_t> script;
    std::string figures;  // JSON, once the script is made
    std::string problem;
};

// The figures `script make` prints, as a JSON object for the page.
std::string figures_of(const ScriptMaking& making, const lanterns::tools::MadeScript& made,
                       const lanterns::tools::GlowFollows& glow,
                       const lanterns::tools::ScriptReport& report) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "{\"framing\":\"%s\",\"passSeconds\":%.2f,\"framesGiven\":%d,"
                  "\"pass1Frames\":%d,\"pass2Frames\":%d,\"strokes\":%d,\"fillerStrokes\":%d,"
                  "\"playingSeconds\":%.2f,\"edgesCorrelation\":%.3f,\"momentsCompared\":%d,"
                  "\"glowCorrelation\":%.3f,\"framesCompared\":%d}",
                  making.framing == Framing::fill ? "filled" : "fitted",
                  lanterns::tools::refresh_seconds(made.pass1_frames),
                  making.timeline.frames_added(), made.pass1_frames, made.pass2_frames,
                  made.strokes, made.filler_strokes, report.playing_seconds(),
                  glow.edges_correlation, glow.moments_compared, glow.mean_correlation,
                  glow.frames_compared);
    return text;
}

}  // namespace

extern "C" {

// A new making: the input laid into the window filled and cropped
// (`fit` 0) or whole (`fit` 1), played for the command's default length.
EMSCRIPTEN_KEEPALIVE ScriptMaking* lanterns_script_making(int fit) {
    const Framing framing = fit ? Framing::fit : Framing::fill;
    return new ScriptMaking(framing, lanterns::tools::pass_refreshes(kPassSeconds));
}

EMSCRIPTEN_KEEPALIVE void lanterns_script_making_end(ScriptMaking* making) {
    delete making;
}

// Whether a frame starting at `time_seconds` may still be shown: once it is
// not, the page stops decoding.
EMSCRIPTEN_KEEPALIVE int lanterns_script_wants(const ScriptMaking* making, double time_seconds) {
    return making->timeline.wants(time_seconds) ? 1 : 0;
}

// Room for a frame's pixels (`channels` 3: R, G, B; 4: R, G, B, A), for the
// page to fill; null for a frame larger than one that is read
// (lanterns_script_problem says so).
EMSCRIPTEN_KEEPALIVE uint8_t* lanterns_script_frame_room(ScriptMaking* making, int width,
                                                         int height, int channels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        making->problem = "a frame without pixels";
        return nullptr;
    }
    making->problem = lanterns::tools::image_too_large(static_cast<uint64_t>(width),
                                                       static_cast<uint64_t>(height));
    if (!making->problem.empty()) return nullptr;
    making->room_width = width;
    making->room_height = height;
    making->room_channels = channels;
    making->room.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
    return making->room.data();
}

// The frame in the room, the next in presentation order, starting at
// `time_seconds` and lasting `duration_seconds`.
EMSCRIPTEN_KEEPALIVE void lanterns_script_add_frame(ScriptMaking* making, double time_seconds,
                                                    double duration_seconds) {
    if (making->room.empty()) return;
    const lanterns::tools::PixelView frame{
        making->room_width, making->room_height, making->room_channels,
        static_cast<size_t>(making->room_width) * making->room_channels, making->room.data()};
    making->timeline.add_frame(time_seconds, frame);
    // Summed as the native decoder sums them, so that the same times give
    // the same end to the last bit.
    const double end = time_seconds + duration_seconds;
    if (end > making->end_seconds) making->end_seconds = end;
}

// The script (lanterns_script_size() bytes) made from the frames given,
// for an input that ends where its last frame does (`holds` 0) or a still
// that holds (1); null with a problem when no frame was given.
EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_script_make(ScriptMaking* making, int holds) {
    std::vector<uint8_t>().swap(making->room);
    if (!making->timeline.has_frames()) {
        making->problem = "no frame to make a stroke script of";
        return nullptr;
    }
    const std::vector<const lanterns::tools::WindowImage*> frames =
        making->timeline.refresh_frames(holds ? 0 : making->end_seconds);
    // The page's module has no threads: the painters run one after another.
    lanterns::tools::MadeScript made =
        lanterns::tools::make_stroke_script(frames, lanterns::tools::Running::one_after_another);
    const lanterns::tools::ScriptReport report = lanterns::tools::check_script(made.bytes);
    if (!report.valid()) {
        making->problem = "internal error: the script made is not valid";
        return nullptr;
    }
    making->figures = figures_of(*making, made, made.follows, report);
    making->script = std::move(made.bytes);
    return making->script.data();
}

EMSCRIPTEN_KEEPALIVE int lanterns_script_size(const ScriptMaking* making) {
    return static_cast<int>(making->script.size());
}

EMSCRIPTEN_KEEPALIVE const char* lanterns_script_figures(const ScriptMaking* making) {
    return making->figures.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lanterns_script_problem(const ScriptMaking* making) {
    return making->problem.c_str();
}

}  // extern "C"
