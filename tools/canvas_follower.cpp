#include "tools/canvas_follower.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <queue>

#include "strokes/frame_step.h"
#include "strokes/stroke_script.h"
#include "tools/glow_follows.h"
#include "tools/gradient_runs.h"

namespace lanterns::tools {

namespace {

using strokes::StrokeRecord;

// The canvas rows and columns that the blur reads.
constexpr int kReachTop = strokes::kBlurFirstRow - 1, kReachBottom = strokes::kBlurLastRow + 1;
constexpr int kReachLeft = strokes::kBlurFirstColumn - 1;
constexpr int kReachRight = strokes::kBlurLastColumn + 1;
constexpr int kReachWidth = kReachRight - kReachLeft + 1;

// Palette entries from 65 on are all white: what the window shows stops
// growing there, and a canvas value above it is taken as this much.
constexpr int kCeiling = 72;

constexpr int kPhases = 3;

// Where the input's mean brightness holds (moves by less than
// kStillInputMean), the window's may move by at most this much from one
// refresh to the next: more is a flash of the whole window.
constexpr double kMostMeanJump = 5.5;

// A run is drawn only where it takes at least this much off the squared
// error (in squared canvas levels); the budget it would have used carries on.
constexpr double kLeastGainPerRun = 2.0;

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

// A row that may get runs this round, with the most its runs could take
// off.
struct Candidate {
    int row;
    double potential;
    std::vector<double> wanted;
    std::vector<uint8_t> current;
};

}  // namespace

CanvasFollower::CanvasFollower(std::span<const WindowImage* const> frames,
                               const PainterSettings& settings)
    : frames_(frames),
      settings_(settings),
      error_(settings.painting, settings.scale),
      canvas_(strokes::kCanvasBytes, 0),
      output_(strokes::kCanvasBytes, 0),
      shown_(kWindowPixels, 0),
      placed_(strokes::kCanvasBytes, 0),
      pull_(strokes::kCanvasBytes, 0) {}

const OutlineError::Target& CanvasFollower::target(const WindowImage* image) {
    const auto found = targets_.find(image);
    if (found != targets_.end()) return found->second;
    // A frame shows for as long as the input holds it: the targets of the
    // frames before it are not needed again.
    targets_.clear();
    const std::array<uint8_t, 256>& entry = entry_for_brightness();
    std::vector<float> levels(kWindowPixels);
    for (int y = 0; y < kWindowHeight; ++y) {
        const uint8_t* row = image->data() + std::max(0, y - settings_.lowered_rows) * kWindowWidth;
        for (int x = 0; x < kWindowWidth; ++x) levels[y * kWindowWidth + x] = entry[row[x]];
    }
    return targets_.emplace(image, error_.target(levels)).first->second;
}

namespace {

// The blur's transpose: what a change of each canvas pixel in the reach
// does to `through`, a value for each pixel of the window (in canvas
// positions, the output buffer's), added to `into`'s reach. Canvas pixel
// (y, x) feeds the window's rows y - 2 .. y (the blur shows a row one
// higher), columns x - 1 .. x + 1, but not its own column on row y - 1.
void carry_back(const std::vector<float>& through, std::vector<float>& into) {
    constexpr int kRow = strokes::kRowBytes;
    // Sums of three across, on the rows the reach's pixels feed; `through`
    // is 0 outside the window, so the reach needs no bounds.
    std::vector<float> across(strokes::kCanvasBytes, 0.0f);
    for (int r = kReachTop - 2; r <= kReachBottom; ++r) {
        const float* row = through.data() + r * kRow;
        float* sums = across.data() + r * kRow;
        for (int x = kReachLeft; x <= kReachRight; ++x) sums[x] = row[x - 1] + row[x] + row[x + 1];
    }
    for (int y = kReachTop; y <= kReachBottom; ++y) {
        const float* two_up = across.data() + (y - 2) * kRow;
        const float* one_up = across.data() + (y - 1) * kRow;
        const float* level = across.data() + y * kRow;
        const float* own = through.data() + (y - 1) * kRow;
        float* out = into.data() + y * kRow;
        for (int x = kReachLeft; x <= kReachRight; ++x)
            out[x] = (two_up[x] + one_up[x] - own[x] + level[x]) / 8;
    }
}

}  // namespace

void CanvasFollower::pull(const OutlineError::Target& target) {
    strokes::blur_canvas(canvas_.data(), output_.data());
    for (int y = 0; y < kWindowHeight; ++y) {
        const uint8_t* row =
            output_.data() + (kWindowTopRow + y) * strokes::kRowBytes + kWindowLeftColumn;
        for (int x = 0; x < kWindowWidth; ++x) {
            shown_[y * kWindowWidth + x] = static_cast<float>(std::min<int>(row[x], kWhiteEntry));
        }
    }
    error_.slope(target, shown_, slope_);
    // The slope in the output buffer's positions, then back through the
    // blur.
    for (int y = 0; y < kWindowHeight; ++y) {
        std::copy_n(slope_.data() + y * kWindowWidth, kWindowWidth,
                    placed_.data() + (kWindowTopRow + y) * strokes::kRowBytes + kWindowLeftColumn);
    }
    carry_back(placed_, pull_);
}

void CanvasFollower::round(const OutlineError::Target& target, int phase, int budget,
                           std::vector<StrokeRecord>& records) {
    pull(target);
    // Newton's step for a long run: E changes by 2 pull d + curvature d^2
    // when a pixel moves by d.
    const double step = settings_.step / error_.run_curvature();
    std::vector<Candidate> candidates;
    for (int row = kReachTop; row <= kReachBottom; ++row) {
        if ((row + kPhases - phase) % kPhases != 0) continue;
        Candidate c{row, 0, std::vector<double>(kReachWidth), std::vector<uint8_t>(kReachWidth)};
        const uint8_t* canvas_row = canvas_.data() + row * strokes::kRowBytes + kReachLeft;
        const float* pull_row = pull_.data() + row * strokes::kRowBytes + kReachLeft;
        for (int x = 0; x < kReachWidth; ++x) {
            const int current = std::min<int>(canvas_row[x], kCeiling);
            const double wanted = std::clamp(current - pull_row[x] * step, 0.0, 255.0);
            c.current[x] = static_cast<uint8_t>(current);
            c.wanted[x] = wanted;
            c.potential += (wanted - current) * (wanted - current);
        }
        if (c.potential >= kLeastGainPerRun) candidates.push_back(std::move(c));
    }
    // Only the rows that could gain most are traced.
    const size_t most = static_cast<size_t>(2 * budget + 4);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.potential != b.potential ? a.potential > b.potential : a.row < b.row;
    });
    if (candidates.size() > most) candidates.resize(most);

    std::vector<RowTree> trees;
    std::vector<RowPlan> plans;
    trees.reserve(candidates.size());
    plans.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        trees.emplace_back(c.wanted);
        plans.emplace_back(trees.back(), c.current);
    }
    std::vector<int> runs(plans.size(), 0);
    std::priority_queue<Step> steps;
    for (size_t r = 0; r < plans.size(); ++r) {
        if (const auto s = next_step(plans[r], static_cast<int>(r), 0)) steps.push(*s);
    }
    int left = budget;
    while (left > 0 && !steps.empty()) {
        const Step s = steps.top();
        steps.pop();
        const int more = s.runs_after - runs[s.row];
        if (more > left) continue;
        left -= more;
        runs[s.row] = s.runs_after;
        if (const auto next = next_step(plans[s.row], s.row, s.runs_after)) steps.push(*next);
    }
    const strokes::Canvas canvas(canvas_.data(), strokes::kCanvasBytes);
    for (size_t r = 0; r < plans.size(); ++r) {
        for (const LineRun& run : plans[r].runs(runs[r])) {
            records.push_back(run_record(run, candidates[r].row, kReachLeft));
            strokes::draw_stroke(canvas, records.back());
        }
    }
}

double CanvasFollower::shown_mean() {
    strokes::blur_canvas(canvas_.data(), output_.data());
    const std::array<uint8_t, 256>& levels = stroke_palette_brightness();
    long total = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        const uint8_t* row =
            output_.data() + (kWindowTopRow + y) * strokes::kRowBytes + kWindowLeftColumn;
        for (int x = 0; x < kWindowWidth; ++x) total += levels[row[x]];
    }
    return static_cast<double>(total) / kWindowPixels;
}

void CanvasFollower::hold_brightness(std::vector<StrokeRecord>& records, double input_mean) {
    const bool input_holds =
        frame_ > 0 && std::abs(input_mean - input_mean_before_) < kStillInputMean;
    input_mean_before_ = input_mean;
    double mean = shown_mean();
    if (input_holds && std::abs(mean - shown_mean_before_) > kMostMeanJump) {
        // The longest beginning of the frame's runs that keeps within the
        // bound (or, when none does, the one that comes closest).
        const strokes::Canvas canvas(canvas_.data(), strokes::kCanvasBytes);
        const auto jump_with = [&](size_t count) {
            canvas_ = before_;
            for (size_t r = 0; r < count; ++r) strokes::draw_stroke(canvas, records[r]);
            return std::abs(shown_mean() - shown_mean_before_);
        };
        size_t low = 0, high = records.size();  // high: too many
        size_t closest = 0;
        double closest_jump = jump_with(0);
        while (high - low > 1) {
            const size_t middle = (low + high) / 2;
            const double jump = jump_with(middle);
            if (jump < closest_jump) {
                closest = middle;
                closest_jump = jump;
            }
            (jump <= kMostMeanJump ? low : high) = middle;
        }
        const size_t kept = jump_with(low) <= kMostMeanJump ? low : closest;
        records.resize(kept);
        jump_with(kept);
        mean = shown_mean();
    }
    shown_mean_before_ = mean;
}

std::vector<StrokeRecord> CanvasFollower::frame(int budget) {
    const WindowImage* image = frames_[std::min<size_t>(frame_, frames_.size() - 1)];
    const OutlineError::Target& wanted = target(image);
    before_ = canvas_;
    std::vector<StrokeRecord> records;
    for (int k = 0; k < settings_.rounds; ++k) {
        const int used = static_cast<int>(records.size());
        const int share = (budget - used) / (settings_.rounds - k);
        if (share > 0) round(wanted, (frame_ + k) % kPhases, share, records);
    }
    long total = 0;
    for (const uint8_t level : *image) total += level;
    hold_brightness(records, static_cast<double>(total) / kWindowPixels);
    strokes::decay_into_canvas(output_.data(), canvas_.data());
    ++frame_;
    return records;
}

}  // namespace lanterns::tools
