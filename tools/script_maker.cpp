#include "tools/script_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "base/invariant.h"
#include "strokes/frame_step.h"
#include "strokes/stroke_format.h"
#include "strokes/stroke_script.h"
#include "tools/canvas_follower.h"
#include "tools/clip_timeline.h"

namespace lanterns::tools {

namespace {

using strokes::StrokeRecord;

constexpr double kMostChangeShares = 8;
constexpr int kSpreadRefreshes = 4;
constexpr double kFlashlessShare = 0.1;

// The painters tried (painting, scale, step, rounds, rows lowered); the
// script whose edges follow the input best is kept (the first of equals).
// Outlines serve real footage, whose shading the runs cannot keep up with:
// drawn at twice the input's contrast, in long steps on a third of the rows
// each frame (textures, stop-motion) or in two rounds (pans, phone clips,
// screens), a row lower. Shading serves bright shapes on black, which
// glow where they are.
constexpr std::array<PainterSettings, 3> kPainters = {{
    {Painting::outlines, 2, 2, 1, 1},
    {Painting::outlines, 2, 1, 2, 1},
    {Painting::shading, 1, 1, 2, 0},
}};

// The three stretches of the file between the places that the passes start
// and end at.
constexpr std::array<uint32_t, 3> kStretchEnds = {strokes::kSecondPass.start_offset,
                                                  strokes::kSecondPass.end_offset,
                                                  strokes::kFirstPass.end_offset};

// How much each refresh's input differs from the one before (the first from
// black), in palette entries summed over the window.
std::vector<double> changes(std::span<const WindowImage* const> frames) {
    const std::array<uint8_t, 256>& entry = entry_for_brightness();
    std::vector<double> change(frames.size(), 0);
    const WindowImage black(kWindowPixels, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        const WindowImage& now = *frames[f];
        const WindowImage& before = f == 0 ? black : *frames[f - 1];
        if (&now == &before) continue;
        long total = 0;
        for (int i = 0; i < kWindowPixels; ++i) total += std::abs(entry[now[i]] - entry[before[i]]);
        change[f] = static_cast<double>(total);
    }
    return change;
}

// Each refresh's share of the runs: one part for the glow that fades and
// drifts whatever the input does, and one for how much the input changes,
// at most kMostChangeShares parts (the first frame, or a cut, needs more
// runs than any frame can have; what it cannot draw comes in the frames
// after it).
std::vector<double> shares(std::span<const WindowImage* const> frames) {
    std::vector<double> weight = changes(frames);
    double total = 0;
    for (const double change : weight) total += change;
    const double mean = total / static_cast<double>(weight.size());
    for (double& w : weight) w = 1 + (mean > 0 ? std::min(w / mean, kMostChangeShares) : 0);
    // A change is spread over the refreshes around it: a clip's frames come
    // slower than the refreshes, and runs that come in pulses with them
    // flicker.
    std::vector<double> spread(weight.size(), 0);
    const int count = static_cast<int>(weight.size());
    for (int f = 0; f < count; ++f) {
        const int first = std::max(0, f - kSpreadRefreshes),
                  last = std::min(count - 1, f + kSpreadRefreshes);
        for (int g = first; g <= last; ++g) spread[f] += weight[g];
        spread[f] /= last - first + 1;
    }
    return spread;
}

struct Stretch {
    int first_frame, end_frame;  // frames first_frame..end_frame - 1
    int records;                 // stroke records it holds
};

int records_of(uint32_t bytes, int frames) {
    return static_cast<int>((bytes - strokes::kMarkerBytes * frames) / strokes::kRecordBytes);
}

// The frame after which a stretch ends: where the shares before it come
// closest to the stretch's part of the file, its frame count one more than a
// multiple of four and every stretch keeping at least one frame.
int stretch_end(const std::vector<double>& running, int first, int last_allowed, double wanted) {
    int best = first + 1;
    for (int end = first + 1; end <= last_allowed; end += 4) {
        if (std::abs(running[end] - wanted) < std::abs(running[best] - wanted)) best = end;
    }
    return best;
}

std::array<Stretch, 3> lay_out_stretches(const std::vector<double>& share) {
    const int frames = static_cast<int>(share.size());
    std::vector<double> running(frames + 1, 0);
    for (int f = 0; f < frames; ++f) running[f + 1] = running[f] + share[f];
    const double per_byte = running[frames] / kStretchEnds[2];
    // A stretch of b bytes holds at most b / 2 frames.
    const int first_most = std::min<int>(frames - 2, kStretchEnds[0] / strokes::kMarkerBytes);
    const int first_end = stretch_end(running, 0, first_most, per_byte * kStretchEnds[0]);
    const int second_most =
        std::min<int>(frames - 1, first_end + (kStretchEnds[1] - kStretchEnds[0]) / 2);
    const int second_end = stretch_end(running, first_end, second_most, per_byte * kStretchEnds[1]);
    std::array<Stretch, 3> stretches = {Stretch{0, first_end, 0}, Stretch{first_end, second_end, 0},
                                        Stretch{second_end, frames, 0}};
    uint32_t begin = 0;
    for (size_t k = 0; k < stretches.size(); ++k) {
        Stretch& stretch = stretches[k];
        const uint32_t bytes = kStretchEnds[k] - begin;
        const int count = stretch.end_frame - stretch.first_frame;
        // The stretch's frames can fill its bytes.
        LANTERNS_ASSERT(count % 4 == 1 && count * strokes::kMarkerBytes <= bytes);
        stretch.records = records_of(bytes, count);
        begin = kStretchEnds[k];
    }
    return stretches;
}

}  // namespace

int pass_refreshes(double length_seconds) {
    const int wanted = static_cast<int>(std::floor(length_seconds / refresh_seconds(1) + 0.5));
    const int below = wanted - ((wanted - 3) % 4 + 4) % 4;
    return std::max(3, wanted - below <= 2 ? below : below + 4);
}

namespace {

MadeScript paint(std::span<const WindowImage* const> frames, const std::vector<double>& share,
                 const std::array<Stretch, 3>& stretches, const PainterSettings& painter) {
    MadeScript made;
    made.bytes.reserve(strokes::kScriptFileBytes);
    made.pass1_frames = static_cast<int>(frames.size());
    made.pass2_frames = stretches[1].end_frame - stretches[1].first_frame;
    CanvasFollower follower(frames, painter);
    for (const Stretch& stretch : stretches) {
        double stretch_share = 0;
        for (int f = stretch.first_frame; f < stretch.end_frame; ++f) stretch_share += share[f];
        double credit = 0;
        int used = 0;
        for (int f = stretch.first_frame; f < stretch.end_frame; ++f) {
            credit += stretch.records * share[f] / stretch_share;
            const bool last = f + 1 == stretch.end_frame;
            const int budget =
                last ? stretch.records - used
                     : std::min(stretch.records - used, static_cast<int>(std::floor(credit)));
            const std::vector<StrokeRecord> records = follower.frame(budget);
            used += static_cast<int>(records.size());
            credit -= static_cast<double>(records.size());
            for (const StrokeRecord& record : records) strokes::append_record(made.bytes, record);
            if (last) {
                StrokeRecord nothing;  // one pixel of colour 0 on canvas row 0
                nothing.count = 1;
                for (int k = used; k < stretch.records; ++k)
                    strokes::append_record(made.bytes, nothing);
                made.filler_strokes += stretch.records - used;
            }
            made.strokes += static_cast<int>(records.size());
            strokes::append_frame_marker(made.bytes);
        }
    }
    // The last two bytes are never read as items.
    strokes::append_frame_marker(made.bytes);
    LANTERNS_ASSERT(made.bytes.size() == strokes::kScriptFileBytes);
    made.follows = glow_follows(made.bytes, frames);
    return made;
}

}  // namespace

std::string long_pass_note(const MadeScript& made, double pass_seconds, double playing_seconds) {
    if (pass_seconds <= kLongestDetailedSeconds + 0.5) return "";
    char line[300];
    std::snprintf(line, sizeof line,
                  "a pass of %.1f s spreads the file's %d strokes over %.1f s of playing, %.0f a "
                  "second: too few to keep the outlines; --length %.0f or less keeps them",
                  pass_seconds, made.strokes + made.filler_strokes, playing_seconds,
                  (made.strokes + made.filler_strokes) / playing_seconds, kLongestDetailedSeconds);
    return line;
}

MadeScript make_stroke_script(std::span<const WindowImage* const> frames, Running running) {
    const std::vector<double> share = shares(frames);
    const std::array<Stretch, 3> stretches = lay_out_stretches(share);
    std::array<MadeScript, kPainters.size()> made;
    const auto paint_one = [&](size_t k) {
        made[k] = paint(frames, share, stretches, kPainters[k]);
    };
    if (running == Running::in_parallel) {
        std::vector<std::thread> threads;
        for (size_t k = 1; k < made.size(); ++k) threads.emplace_back(paint_one, k);
        paint_one(0);
        for (std::thread& thread : threads) thread.join();
    } else {
        for (size_t k = 0; k < made.size(); ++k) paint_one(k);
    }
    // The best edges; but a script with fewer flashes (where the window's
    // mean jumps while the input's holds) is kept over it when its edges
    // come within a tenth.
    size_t best = 0;
    for (size_t k = 1; k < made.size(); ++k) {
        if (made[k].follows.edges_correlation > made[best].follows.edges_correlation) best = k;
    }
    const double close_enough = made[best].follows.edges_correlation * (1 - kFlashlessShare);
    for (size_t k = 0; k < made.size(); ++k) {
        if (made[k].follows.edges_correlation >= close_enough &&
            made[k].follows.flashes < made[best].follows.flashes)
            best = k;
    }
    return std::move(made[best]);
}

}  // namespace lanterns::tools
