/*
 * Turns one row of wanted brightness into a few straight colour ramps that can be drawn as
 * strokes. `RowTree` splits the row into nested pieces, each with its best line. `RowPlan` weighs
 * those lines against what the row holds now and finds, for each number of runs, the set that
 * lowers the squared error most. `run_record` then puts a chosen line into the whole numbers of a
 * stroke record. The plan keeps a pointer to its tree, so the tree must outlive it.
 */
#include "tools/gradient_runs.h"

#include <algorithm>
#include <cmath>

namespace lanterns::tools {

namespace {

// Pieces are split no further than this, or than a line that fits within
// about a quarter of a colour level a pixel.
constexpr int kDeepestSplit = 4;
// Compared with a sum of squares, so this is the quarter level squared: 0.25 x 0.25.
constexpr double kFittedErrorPerPixel = 0.0625;

// For 3 to 5 this is (3 + 5) x 3 / 2 = 12.
double sum_of_positions(int first, int last) {
    return (static_cast<double>(first) + last) * (last - first + 1) / 2;
}

double sum_of_squared_positions(int first, int last) {
    const auto below = [](double n) { return n * (n + 1) * (2 * n + 1) / 6; };  // 0..n
    // For 3 to 5 this is 55 - 5 = 50, which is 9 + 16 + 25.
    return below(last) - (first > 0 ? below(first - 1) : 0);
}

}  // namespace

RowTree::RowTree(std::span<const double> wanted) : wanted_(wanted.begin(), wanted.end()) {
    const size_t size = wanted.size();
    // Running sums with a zero in front: the sum over first..last is entry last + 1 less entry
    // first. This lets any stretch be fitted in constant time, which `build` relies on when it
    // tries every split.
    sum_.assign(size + 1, 0);
    sum_squared_.assign(size + 1, 0);
    sum_by_position_.assign(size + 1, 0);
    for (size_t i = 0; i < size; ++i) {
        const double value = wanted[i];
        sum_[i + 1] = sum_[i] + value;
        sum_squared_[i + 1] = sum_squared_[i] + value * value;
        sum_by_position_[i + 1] = sum_by_position_[i] + value * static_cast<double>(i);
    }
    pieces_.reserve(64);
    build(0, static_cast<int>(size) - 1, 0);
}

// Least squares from the running sums. Values 10, 12, 14 at positions 0 to 2 give spread_x 2 and
// together 4, so the slope is 2, the value at zero 10 and the error 8 - 2 x 4 = 0. A single pixel
// has no spread and gets a flat line. Rounding can bring the error slightly below zero, hence the
// `max`.
LineRun RowTree::fit(int first, int last, double& error) const {
    const double n = last - first + 1;
    const double sum_x = sum_of_positions(first, last);
    const double sum_y = sum_[last + 1] - sum_[first];
    const double mean_x = sum_x / n, mean_y = sum_y / n;
    const double spread_x = sum_of_squared_positions(first, last) - sum_x * mean_x;
    const double together = sum_by_position_[last + 1] - sum_by_position_[first] - sum_x * mean_y;
    const double slope = spread_x > 0 ? together / spread_x : 0;
    const double spread_y = sum_squared_[last + 1] - sum_squared_[first] - sum_y * mean_y;
    error = std::max(0.0, spread_y - slope * together);
    return LineRun{first, last, mean_y - slope * mean_x, slope};
}

// The same error as `fit` gives, without making the line or the clamp; `build` calls it twice for
// each split it tries.
double RowTree::fit_error(int first, int last) const {
    const double n = last - first + 1;
    const double sum_x = sum_of_positions(first, last);
    const double sum_y = sum_[last + 1] - sum_[first];
    const double spread_x = sum_of_squared_positions(first, last) - sum_x * sum_x / n;
    const double together =
        sum_by_position_[last + 1] - sum_by_position_[first] - sum_x * sum_y / n;
    const double spread_y = sum_squared_[last + 1] - sum_squared_[first] - sum_y * sum_y / n;
    return spread_x > 0 ? spread_y - together * together / spread_x : spread_y;
}

// Adds a piece before its children, so the root is index 0 and a child's index is always above its
// parent's; `RowPlan` depends on both. Four levels of splitting give at most 16 leaves and 31
// pieces.
int RowTree::build(int first, int last, int depth) {
    double error = 0;
    const LineRun line = fit(first, last, error);
    const int index = static_cast<int>(pieces_.size());
    pieces_.push_back(Piece{line, error, {-1, -1}, 1});
    if (depth >= kDeepestSplit || last == first ||
        error <= kFittedErrorPerPixel * (last - first + 1))
        return index;
    // Where two lines fit best; ties go to the leftmost split.
    int split = first;
    double least = -1;
    // Stops short of `last` so that both halves hold at least one pixel.
    for (int m = first; m < last; ++m) {
        const double both = fit_error(first, m) + fit_error(m + 1, last);
        if (least < 0 || both < least) {
            least = both;
            split = m;
        }
    }
    const int left_child = build(first, split, depth + 1);
    const int right_child = build(split + 1, last, depth + 1);
    // Reached by index because the vector has grown since this piece was added, and a reference to
    // it could have gone stale.
    pieces_[index].children[0] = left_child;
    pieces_[index].children[1] = right_child;
    pieces_[index].leaves = pieces_[left_child].leaves + pieces_[right_child].leaves;
    return index;
}

RowPlan::RowPlan(const RowTree& tree, std::span<const uint8_t> current) : tree_(&tree) {
    const std::span<const double> wanted = tree.wanted();
    // Running sums of the squared error the row has now, so that a piece's share is one
    // subtraction.
    std::vector<double> error(wanted.size() + 1, 0);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const double off = current[i] - wanted[i];
        error[i + 1] = error[i] + off * off;
    }
    const std::vector<RowTree::Piece>& pieces = tree.pieces();
    best_.resize(pieces.size());
    choice_.resize(pieces.size());
    // Children come after their parent: fill the table from the back.
    for (size_t p = pieces.size(); p-- > 0;) {
        const RowTree::Piece& piece = pieces[p];
        // How much one run over the whole piece would lower the squared error: from 900 now to 100
        // fitted is a gain of 800. A run that would make things worse has a negative gain and is
        // not chosen, since `best` starts at 0.
        const double gain =
            error[piece.line.last + 1] - error[piece.line.first] - piece.fitted_error;
        auto& best = best_[p];
        auto& choice = choice_[p];
        best.fill(0);
        // A choice of -2 means no better than one run fewer, -1 means one run over the whole
        // piece, and 0 or more is the number of runs given to the left child.
        choice.fill(-2);
        const int most = std::min(kMostRunsPerRow, piece.leaves);
        for (int n = 1; n <= most; ++n) {
            best[n] = best[n - 1];
            if (gain > best[n]) {
                best[n] = gain;
                choice[n] = -1;
            }
            if (piece.children[0] < 0) continue;
            const auto& left = best_[piece.children[0]];
            const auto& right = best_[piece.children[1]];
            const int left_most = pieces[piece.children[0]].leaves;
            const int right_most = pieces[piece.children[1]].leaves;
            // Neither child gets more runs than it has leaves: 3 runs over children of 2 leaves
            // each try only 1 and 2 on the left.
            for (int k = std::max(0, n - right_most); k <= std::min(n, left_most); ++k) {
                if (left[k] + right[n - k] > best[n]) {
                    best[n] = left[k] + right[n - k];
                    choice[n] = static_cast<int8_t>(k);
                }
            }
        }
        // Lets a parent or `runs` ask for more runs than the piece can use; `choice` stays at -2
        // there, so `collect` steps back down.
        for (int n = most + 1; n <= kMostRunsPerRow; ++n) best[n] = best[most];
    }
}

void RowPlan::collect(int piece, int count, std::vector<LineRun>& out) const {
    while (count > 0 && choice_[piece][count] == -2) --count;
    if (count == 0) return;
    const int choice = choice_[piece][count];
    if (choice == -1) {
        out.push_back(tree_->pieces()[piece].line);
        return;
    }
    // Left before right, so the runs come out in the order of their columns.
    collect(tree_->pieces()[piece].children[0], choice, out);
    collect(tree_->pieces()[piece].children[1], count - choice, out);
}

// May give fewer than `count` runs, when more would not lower the error.
std::vector<LineRun> RowPlan::runs(int count) const {
    std::vector<LineRun> out;
    collect(0, std::clamp(count, 0, kMostRunsPerRow), out);
    return out;
}

namespace {

// The fraction add and limit whose ratio comes closest to `fraction` (0..1)
// while the program's colour rule stays start + k * step + floor(k * add /
// limit): add below limit, and the two together at most 256.
std::pair<int, int> fraction_pair(double fraction) {
    int best_add = 0, best_limit = 1;
    double best_off = fraction;
    // A closer ratio must be strictly better, so the smallest limit wins: 0.5 gives 1/2, not 2/4.
    // For 0.999 the rounded add equals each limit tried, so all are skipped and 0/1 comes back.
    for (int limit = 2; limit <= 255; ++limit) {
        const int add = static_cast<int>(std::floor(fraction * limit + 0.5));
        if (add >= limit || add + limit > 256) continue;
        const double off = std::abs(static_cast<double>(add) / limit - fraction);
        if (off < best_off) {
            best_off = off;
            best_add = add;
            best_limit = limit;
        }
    }
    return {best_add, best_limit};
}

}  // namespace

strokes::StrokeRecord run_record(const LineRun& run, int row, int first_column) {
    // Colours can only climb along a stroke, so a falling line is drawn from its right end: a run
    // over 10 to 14 with slope -2 starts at 14 and goes left with step 2.
    const bool forward = run.slope >= 0;
    const int pixels = run.last - run.first + 1;
    const double at_first = run.at_zero + run.slope * run.first;
    const double at_last = run.at_zero + run.slope * run.last;
    // The colours climb from the run's first pixel in its own direction.
    const double low = std::clamp(forward ? at_first : at_last, 0.0, 255.0);
    // Held at `low` or above, so the climb cannot be negative.
    const double high = std::clamp(forward ? at_last : at_first, low, 255.0);
    const double climb = pixels > 1 ? (high - low) / (pixels - 1) : 0;
    int step = static_cast<int>(std::floor(climb));
    auto [add, limit] = fraction_pair(climb - step);
    // A fraction such as 0.999 comes back as 0/1, and without this step the run would lose almost
    // a level at each pixel.
    if (add == 0 && climb - step > 0.5) {
        ++step;  // the nearest fraction was a whole one
        limit = 1;
    }
    // Whole levels are floored along the run: start half a level up when a
    // fraction is added, so the run lies around the line, not below it.
    int start = static_cast<int>(std::floor(low + (add > 0 ? 1.0 : 0.5)));
    // The colour of the run's last pixel, its brightest. If it passes 255 the whole run is shifted
    // down, as it would not fit a byte: from 250 to 255 over 3 pixels, the step is 2 and 1/2, the
    // start 251 and the top 256, so the start becomes 250.
    const int top = start + (pixels - 1) * step + (pixels - 1) * add / limit;
    start = std::max(0, start - std::max(0, top - 255));
    strokes::StrokeRecord record;
    const int column = first_column + (forward ? run.first : run.last);
    record.offset =
        static_cast<uint16_t>(row * static_cast<int>(strokes::kCanvasRowBytes) + column);
    // Stored in one byte, so a run must be no longer than 255 pixels.
    record.count = static_cast<uint8_t>(pixels);
    record.colour_step = static_cast<uint8_t>(step);
    record.fraction_add = static_cast<uint8_t>(add);
    record.fraction_limit = static_cast<uint8_t>(limit);
    record.start_colour = static_cast<uint8_t>(start);
    record.direction = forward ? 1 : 0;
    return record;
}

}  // namespace lanterns::tools
