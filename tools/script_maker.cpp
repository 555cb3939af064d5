#include "tools/script_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <queue>
#include <string>

#include "base/invariant.h"
#include "strokes/frame_step.h"
#include "strokes/stroke_format.h"
#include "strokes/stroke_script.h"
#include "tools/clip_timeline.h"
#include "tools/gradient_runs.h"

namespace lanterns::tools {

namespace {

using strokes::StrokeRecord;

// The canvas rows and columns that the blur reads.
constexpr int kReachTop = strokes::kBlurFirstRow - 1, kReachBottom = strokes::kBlurLastRow + 1;
constexpr int kReachLeft = strokes::kBlurFirstColumn - 1;
constexpr int kReachRight = strokes::kBlurLastColumn + 1;
constexpr int kReachWidth = kReachRight - kReachLeft + 1;

// A run is drawn only where it takes at least this much off the squared
// error (in colour levels); the budget it would have used carries on.
constexpr double kLeastGainPerRun = 2.0;

constexpr double kMostChangeShares = 8;

// The three stretches of the file between the places that the passes start
// and end at.
constexpr std::array<uint32_t, 3> kStretchEnds = {strokes::kSecondPass.start_offset,
                                                  strokes::kSecondPass.end_offset,
                                                  strokes::kFirstPass.end_offset};

// For each brightness level, the palette entry whose brightness is nearest,
// among 0..65 (black through red and yellow to the first white).
const std::array<uint8_t, 256>& entry_for_brightness() {
    static const std::array<uint8_t, 256> table = [] {
        const std::array<uint8_t, 256>& levels = stroke_palette_brightness();
        std::array<uint8_t, 256> entries{};
        for (int wanted = 0; wanted < 256; ++wanted) {
            int best = 0;
            for (int i = 1; i <= 65; ++i) {
                if (std::abs(levels[i] - wanted) < std::abs(levels[best] - wanted)) best = i;
            }
            entries[wanted] = static_cast<uint8_t>(best);
        }
        return entries;
    }();
    return table;
}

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
    return weight;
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

// The program's canvas and output buffer as the maker follows them.
class CanvasFollower {
  public:
    CanvasFollower() : canvas_(strokes::kCanvasBytes, 0), output_(strokes::kCanvasBytes, 0) {}

    // Chooses at most `budget` runs for a frame showing `frame`, draws them
    // and steps the frame; returns the runs.
    std::vector<StrokeRecord> frame(const WindowImage& frame, int budget);

  private:
    // The pieces of every row, split anew when the input frame changes.
    void split_rows(const WindowImage& frame);

    std::vector<uint8_t> canvas_, output_;
    const WindowImage* split_frame_ = nullptr;
    std::vector<RowTree> trees_;
};

void CanvasFollower::split_rows(const WindowImage& frame) {
    if (split_frame_ == &frame) return;
    split_frame_ = &frame;
    const std::array<uint8_t, 256>& entry = entry_for_brightness();
    trees_.clear();
    trees_.reserve(kReachBottom - kReachTop + 1);
    std::array<double, kReachWidth> wanted{};
    for (int row = kReachTop; row <= kReachBottom; ++row) {
        // The blur shows canvas row y on screen row y - 1.
        const int window_row = std::clamp(row - 1 - kWindowTopRow, 0, kWindowHeight - 1);
        for (int x = 0; x < kReachWidth; ++x) {
            const int window_column =
                std::clamp(kReachLeft + x - kWindowLeftColumn, 0, kWindowWidth - 1);
            wanted[x] = entry[frame[window_row * kWindowWidth + window_column]];
        }
        trees_.emplace_back(wanted);
    }
}

// One row's next step along the upper hull of its gains: so many more runs
// for so much more gain.
struct Step {
    double gain_per_run;
    int row;
    int runs_after;

    bool operator<(const Step& other) const {  // the heap's top: most gain, then the top row
        if (gain_per_run != other.gain_per_run) return gain_per_run < other.gain_per_run;
        return row > other.row;
    }
};

std::optional<Step> next_step(const RowPlan& plan, int row, int runs) {
    std::optional<Step> best;
    for (int n = runs + 1; n <= kMostRunsPerRow; ++n) {
        const double per_run = (plan.gain(n) - plan.gain(runs)) / (n - runs);
        if (!best || per_run > best->gain_per_run) best = Step{per_run, row, n};
    }
    if (best && best->gain_per_run < kLeastGainPerRun) return std::nullopt;
    return best;
}

std::vector<StrokeRecord> CanvasFollower::frame(const WindowImage& frame, int budget) {
    split_rows(frame);
    std::vector<RowPlan> plans;
    plans.reserve(trees_.size());
    for (size_t r = 0; r < trees_.size(); ++r) {
        const uint8_t* row = canvas_.data() + (kReachTop + r) * strokes::kRowBytes + kReachLeft;
        plans.emplace_back(trees_[r], std::span<const uint8_t>(row, kReachWidth));
    }
    std::vector<int> runs(plans.size(), 0);
    std::priority_queue<Step> steps;
    for (size_t r = 0; r < plans.size(); ++r) {
        if (const auto step = next_step(plans[r], static_cast<int>(r), 0)) steps.push(*step);
    }
    int left = budget;
    while (left > 0 && !steps.empty()) {
        const Step step = steps.top();
        steps.pop();
        const int more = step.runs_after - runs[step.row];
        if (more > left) continue;
        left -= more;
        runs[step.row] = step.runs_after;
        if (const auto next = next_step(plans[step.row], step.row, step.runs_after))
            steps.push(*next);
    }
    std::vector<StrokeRecord> records;
    const strokes::Canvas canvas(canvas_.data(), strokes::kCanvasBytes);
    for (size_t r = 0; r < plans.size(); ++r) {
        for (const LineRun& run : plans[r].runs(runs[r])) {
            records.push_back(run_record(run, kReachTop + static_cast<int>(r), kReachLeft));
            strokes::draw_stroke(canvas, records.back());
        }
    }
    strokes::blur_canvas(canvas_.data(), output_.data());
    strokes::decay_into_canvas(output_.data(), canvas_.data());
    return records;
}

}  // namespace

int pass_refreshes(double length_seconds) {
    const int wanted = static_cast<int>(std::floor(length_seconds / refresh_seconds(1) + 0.5));
    const int below = wanted - ((wanted - 3) % 4 + 4) % 4;
    return std::max(3, wanted - below <= 2 ? below : below + 4);
}

MadeScript make_stroke_script(std::span<const WindowImage* const> frames) {
    const std::vector<double> share = shares(frames);
    const std::array<Stretch, 3> stretches = lay_out_stretches(share);
    MadeScript made;
    made.bytes.reserve(strokes::kScriptFileBytes);
    made.pass1_frames = static_cast<int>(frames.size());
    made.pass2_frames = stretches[1].end_frame - stretches[1].first_frame;
    CanvasFollower follower;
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
            const std::vector<StrokeRecord> records = follower.frame(*frames[f], budget);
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
    return made;
}

}  // namespace lanterns::tools
