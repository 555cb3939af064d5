/*
 * Plays a stroke script through both passes on one canvas and scores what the window shows against
 * the input frames. Each refresh runs the same step: blur the canvas into `output`, decay that
 * back into the canvas, then compare the window cut from `output`. The counter `frame` ties a
 * refresh to its input frame and is set back for pass 2, while the canvas carries over. Flashes
 * and edges are measured in pass 1 only.
 */
#include "tools/glow_follows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "strokes/frame_step.h"
#include "strokes/stroke_script.h"
#include "tools/clip_timeline.h"
#include "tools/edge_strength.h"

namespace lanterns::tools {

namespace {

// The one number that says whether a frame has any picture at all.
double mean_of(const WindowImage& image) {
    long total = 0;
    for (const uint8_t level : image) total += level;
    return static_cast<double>(total) / kWindowPixels;
}

// Such an image has no variation to correlate with; leaving it out keeps its 0 from pulling the
// mean down.
bool flat(const WindowImage& image) {
    for (const uint8_t level : image) {
        if (level != image[0]) return false;
    }
    return true;
}

}  // namespace

int edge_moment_refresh(int moment) {
    // Rounded down to a refresh counted from 0, as `frame` is in `glow_follows`.
    return static_cast<int>(std::floor(moment * kEdgeMomentSeconds / refresh_seconds(1)));
}

// Only the pattern counts, not the level or the contrast: a window at half the input's brightness
// everywhere still gives 1. If either image is flat the result is 0, which also avoids dividing by
// zero.
double brightness_correlation(const WindowImage& shown, const WindowImage& input) {
    double sum_x = 0, sum_y = 0;
    for (int i = 0; i < kWindowPixels; ++i) {
        sum_x += shown[i];
        sum_y += input[i];
    }
    const double mean_x = sum_x / kWindowPixels, mean_y = sum_y / kWindowPixels;
    double xx = 0, yy = 0, xy = 0;
    for (int i = 0; i < kWindowPixels; ++i) {
        const double x = shown[i] - mean_x, y = input[i] - mean_y;
        xx += x * x;
        yy += y * y;
        xy += x * y;
    }
    if (xx == 0 || yy == 0) return 0;
    return xy / std::sqrt(xx * yy);
}

GlowFollows glow_follows(std::span<const uint8_t> script,
                         std::span<const WindowImage* const> frames) {
    std::vector<uint8_t> canvas(strokes::kCanvasBytes, 0), output(strokes::kCanvasBytes, 0);
    const strokes::Canvas canvas_span(canvas.data(), strokes::kCanvasBytes);
    GlowFollows result;
    double total = 0;
    size_t frame = 0;
    size_t pass2_first_frame = 0;  // frames that end before pass 2's start
    bool in_pass1 = true;
    int next_moment = 1;
    double edges_total = 0;
    double shown_mean_before = 0, input_mean_before = 0;
    const auto step = [&] {
        strokes::blur_canvas(canvas.data(), output.data());
        strokes::decay_into_canvas(output.data(), canvas.data());
        const WindowImage shown = shown_window(output.data());
        // Refreshes beyond the last input frame are still played, since the canvas must go on, but
        // not compared.
        if (frame < frames.size() && !flat(*frames[frame])) {
            total += brightness_correlation(shown, *frames[frame]);
            ++result.frames_compared;
        }
        if (in_pass1 && frame < frames.size()) {
            const double shown_mean = mean_of(shown), input_mean = mean_of(*frames[frame]);
            // The first refresh has nothing before it to compare with. If the input's mean goes
            // from 100 to 101 while the window's goes from 80 to 88, the jump is 8 and counts as a
            // flash. Smaller jumps over a still input still count towards `largest_jump`.
            if (frame > 0 && std::abs(input_mean - input_mean_before) < kStillInputMean) {
                const double jump = std::abs(shown_mean - shown_mean_before);
                result.largest_jump = std::max(result.largest_jump, jump);
                if (jump > kFlashLevels) ++result.flashes;
            }
            shown_mean_before = shown_mean;
            input_mean_before = input_mean;
        }
        if (in_pass1 && next_moment <= kEdgeMoments &&
            static_cast<int>(frame) == edge_moment_refresh(next_moment)) {
            // Moves on before the outline is checked, so a moment without one is left out rather
            // than tried again at a later refresh.
            ++next_moment;
            const std::vector<double> wanted = edge_strength(*frames[frame]);
            if (has_edges(wanted)) {
                edges_total += edge_correlation(edge_strength(shown), wanted);
                ++result.moments_compared;
            }
        }
        ++frame;
    };
    strokes::walk_pass(
        script, strokes::kFirstPass,
        [&](uint32_t at) {
            // Counts the refreshes that come before pass 2's first byte; their number is the index
            // of the input frame where pass 2 begins.
            if (at < strokes::kSecondPass.start_offset) ++pass2_first_frame;
            step();
        },
        [&](uint32_t, const strokes::StrokeRecord& record) {
            strokes::draw_stroke(canvas_span, record);
        });
    // The canvas is not cleared here, so pass 2 starts from the glow that pass 1 left.
    frame = pass2_first_frame;
    in_pass1 = false;
    strokes::play_script_pass(script, strokes::kSecondPass, canvas_span, step);
    // The total covers both passes. With nothing compared, the figures stay at 0.
    if (result.frames_compared > 0) result.mean_correlation = total / result.frames_compared;
    if (result.moments_compared > 0)
        result.edges_correlation = edges_total / result.moments_compared;
    return result;
}

}  // namespace lanterns::tools
