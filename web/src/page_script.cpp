// The stroke script made from a person's clip or animated GIF in the page,
// in a worker of the makers' module: the same C++ as `lanterns script make`
// reads a GIF's bytes (tools/gif_reader.h), or takes the decoded planes of a
// clip's frames as the browser's decoder gives them, one at a time with
// their times in the container's units, and brings them down with the
// command's own scaler (tools/frame_scaler.h) and turns them as the
// container says; it lays them into the effect's window, picks the frame
// each refresh shows and makes the script, with the figures the command
// prints. Times are reckoned from whole numbers here as the command reckons
// them, so that the same clip gives the same doubles to the last bit.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/clip_timeline.h"
#include "tools/display_turn.h"
#include "tools/frame_scaler.h"
#include "tools/gif_reader.h"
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
    double end_seconds = 0;  // where the last frame given ends
    // How a clip's frames are shown, and the length of its time unit.
    double seconds_per_tick = 0;
    double pixel_aspect = 1;
    lanterns::tools::DisplayTurn turn;
    lanterns::tools::FrameScaler scaler;
    lanterns::tools::FrameTurner turner;
    int clip_frames = 0;
    double last_frame_seconds = 0;

    // The end of the clip frame just given, by the command's rule.
    void clip_frame_ends(double ticks, double duration_ticks) {
        const double time = ticks * seconds_per_tick;
        end_seconds = std::max(
            end_seconds, lanterns::tools::next_frame_end(clip_frames > 0, last_frame_seconds, time,
                                                         duration_ticks * seconds_per_tick));
        last_frame_seconds = time;
        ++clip_frames;
    }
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
    // The note is our own words: no quote or backslash to escape.
    const std::string long_pass = lanterns::tools::long_pass_note(
        made, lanterns::tools::refresh_seconds(made.pass1_frames), report.playing_seconds());
    char text[800];
    std::snprintf(text, sizeof text,
                  "{\"framing\":\"%s\",\"passSeconds\":%.2f,\"framesGiven\":%d,"
                  "\"pass1Frames\":%d,\"pass2Frames\":%d,\"strokes\":%d,\"fillerStrokes\":%d,"
                  "\"playingSeconds\":%.2f,\"edgesCorrelation\":%.3f,\"momentsCompared\":%d,"
                  "\"glowCorrelation\":%.3f,\"framesCompared\":%d,\"longPass\":\"%s\"}",
                  making.framing == Framing::fill ? "filled" : "fitted",
                  lanterns::tools::refresh_seconds(made.pass1_frames),
                  making.timeline.frames_added(), made.pass1_frames, made.pass2_frames,
                  made.strokes, made.filler_strokes, report.playing_seconds(),
                  glow.edges_correlation, glow.moments_compared, glow.mean_correlation,
                  glow.frames_compared, long_pass.c_str());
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
    if (const lanterns::Status size = lanterns::tools::check_image_size(
            static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        !size) {
        making->problem = size.error();
        return nullptr;
    }
    making->room_width = width;
    making->room_height = height;
    making->room_channels = channels;
    making->room.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
    return making->room.data();
}

// The clip frame in the room as R, G, B(, A) pixels (where the browser
// gives no planes of it), the next in presentation order, at `ticks` and
// lasting `duration_ticks`, as lanterns_script_add_planes.
EMSCRIPTEN_KEEPALIVE void lanterns_script_add_frame(ScriptMaking* making, double ticks,
                                                    double duration_ticks) {
    if (making->room.empty()) return;
    const lanterns::tools::PixelView frame{
        making->room_width,    making->room_height,
        making->room_channels, static_cast<size_t>(making->room_width) * making->room_channels,
        making->room.data(),   making->pixel_aspect};
    making->timeline.add_frame(ticks * making->seconds_per_tick,
                               making->turner.turn(frame, making->turn));
    making->clip_frame_ends(ticks, duration_ticks);
}

// Room for `bytes` bytes: a clip frame's planes, or a GIF file.
EMSCRIPTEN_KEEPALIVE uint8_t* lanterns_script_bytes_room(ScriptMaking* making, int bytes) {
    if (bytes <= 0) return nullptr;
    making->room.resize(static_cast<size_t>(bytes));
    return making->room.data();
}

// How many images (up to 2) the GIF in the room holds: 1 is a picture.
EMSCRIPTEN_KEEPALIVE int lanterns_script_gif_images(const ScriptMaking* making) {
    return lanterns::tools::count_gif_images(making->room);
}

// The frames of the GIF in the room, as `script make` reads them: 1 when
// they ran out before the pass did, 0 when the pass wanted no more, -1 for
// a GIF that cannot be read (lanterns_script_problem says why).
EMSCRIPTEN_KEEPALIVE int lanterns_script_add_gif(ScriptMaking* making) {
    const std::vector<uint8_t> bytes = std::move(making->room);
    lanterns::Result<lanterns::tools::GifReader> reader =
        lanterns::tools::GifReader::open(bytes, "the GIF");
    if (!reader) {
        making->problem = reader.error().substr(reader.error().find(": ") + 2);
        return -1;
    }
    for (;;) {
        const lanterns::Result<bool> next = reader->next_frame();
        if (!next) {
            making->problem = next.error().substr(next.error().find(": ") + 2);
            return -1;
        }
        if (!*next) return 1;
        const double time = static_cast<double>(reader->start_hundredths()) * 0.01;
        if (!making->timeline.wants(time)) return 0;
        making->timeline.add_frame(time, reader->frame());
        making->end_seconds =
            std::max(making->end_seconds, time + reader->delay_hundredths() * 0.01);
    }
}

// A clip's shape: its time unit (1/`ticks_per_second` s), its pixels'
// width over height, and its display matrix (a, b, u, c, d, v, x, y, w: in
// 16.16 but u, v, w in 2.30, as MP4 stores it).
EMSCRIPTEN_KEEPALIVE void lanterns_script_clip_shape(ScriptMaking* making, double ticks_per_second,
                                                     double pixel_aspect, int a, int b, int u,
                                                     int c, int d, int v, int x, int y, int w) {
    making->seconds_per_tick = 1 / ticks_per_second;
    making->pixel_aspect = pixel_aspect;
    making->turn = lanterns::tools::turn_of_matrix({a, b, u, c, d, v, x, y, w});
}

// The clip frame whose planes are in the room: `width` x `height` luma
// samples and chroma subsampled by 2^`shift_x` across and 2^`shift_y` down
// (`chroma_step` 2 for pairs), each plane at its offset and stride in the
// room; it starts `ticks` after the clip's first frame and lasts
// `duration_ticks`. 0 for a frame larger than one that is read.
EMSCRIPTEN_KEEPALIVE int lanterns_script_add_planes(ScriptMaking* making, int width, int height,
                                                    int shift_x, int shift_y, int chroma_step,
                                                    int y_offset, int y_stride, int cb_offset,
                                                    int cb_stride, int cr_offset, int cr_stride,
                                                    int full_range, double ticks,
                                                    double duration_ticks) {
    if (width <= 0 || height <= 0) {
        making->problem = "a frame without pixels";
        return 0;
    }
    if (const lanterns::Status size = lanterns::tools::check_image_size(
            static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        !size) {
        making->problem = size.error();
        return 0;
    }
    // Each plane within the room, as the browser laid them out.
    const auto fits = [&](int offset, int stride, int columns, int rows) {
        const int64_t last = int64_t{offset} + int64_t{stride} * (rows - 1) + columns;
        return offset >= 0 && stride >= columns &&
               last <= static_cast<int64_t>(making->room.size());
    };
    const int chroma_columns = ((width + (1 << shift_x) - 1) >> shift_x) * chroma_step;
    const int chroma_rows = (height + (1 << shift_y) - 1) >> shift_y;
    if (shift_x < 0 || shift_x > 1 || shift_y < 0 || shift_y > 1 || chroma_step < 1 ||
        chroma_step > 2 || !fits(y_offset, y_stride, width, height) ||
        !fits(cb_offset, cb_stride, chroma_columns - (chroma_step - 1), chroma_rows) ||
        !fits(cr_offset, cr_stride, chroma_columns - (chroma_step - 1), chroma_rows)) {
        making->problem = "a frame whose planes the browser laid out beyond its room";
        return 0;
    }
    const uint8_t* room = making->room.data();
    lanterns::tools::YuvFrame frame{width,
                                    height,
                                    shift_x,
                                    shift_y,
                                    room + y_offset,
                                    static_cast<size_t>(y_stride),
                                    room + cb_offset,
                                    static_cast<size_t>(cb_stride),
                                    room + cr_offset,
                                    static_cast<size_t>(cr_stride),
                                    chroma_step,
                                    full_range != 0,
                                    making->pixel_aspect};
    const lanterns::tools::PixelView scaled =
        making->scaler.scale(frame, lanterns::tools::working_size(width, height));
    making->timeline.add_frame(ticks * making->seconds_per_tick,
                               making->turner.turn(scaled, making->turn));
    making->clip_frame_ends(ticks, duration_ticks);
    return 1;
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
