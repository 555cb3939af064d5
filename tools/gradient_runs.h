// Tracing one canvas row as gradient runs: the stroke records whose colours
// climb (or fall) linearly along the row, chosen so that the row comes
// closest to the colours it should hold.
//
// The row is split in two where two straight lines fit it best, each half
// again, down to pieces that a line fits; each piece of that tree is a run
// that may be drawn, worth what it takes off the row's squared error (its
// error as it is, less the error of the line). For every number of runs up
// to kMostRunsPerRow, the row's plan knows the best set of pieces that do not
// overlap: so the maker can spend its runs where they gain most.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "strokes/stroke_format.h"

namespace lanterns::tools {

inline constexpr int kMostRunsPerRow = 8;

// A straight line over the row's columns first..last (positions in the row
// as traced, from 0): value a + slope * position.
struct LineRun {
    int first = 0, last = 0;
    double at_zero = 0, slope = 0;
};

class RowPlan {
  public:
    // `wanted` and `current` are the row's values to come and as they are,
    // one for each position.
    RowPlan(std::span<const double> wanted, std::span<const uint8_t> current);

    // What the best set of n runs takes off the row's squared error; never
    // less with more runs.
    double gain(int runs) const { return best_[0][runs]; }
    // The runs of that set.
    std::vector<LineRun> runs(int count) const;

  private:
    struct Piece {
        int first, last;
        LineRun line;
        double gain;
        int children[2];  // -1: none
    };
    int build(int first, int last, int depth);
    void collect(int piece, int count, std::vector<LineRun>& out) const;

    // The line that fits positions first..last best, and its squared error.
    LineRun fit(int first, int last, double& error) const;
    double current_error(int first, int last) const;

    // Sums over the positions before each one (one more entry than
    // positions): of the wanted values, their squares, their products with
    // the position, and of the squared error as the row is.
    std::vector<double> wanted_, wanted_squared_, wanted_by_position_, error_;
    std::vector<Piece> pieces_;
    // best_[p][n]: the most that n runs within piece p take off; choice_[p][n]:
    // -2 fewer runs do as well, -1 the piece as one run, else the runs given
    // to its first child.
    std::vector<std::array<double, kMostRunsPerRow + 1>> best_;
    std::vector<std::array<int8_t, kMostRunsPerRow + 1>> choice_;
};

// The stroke record that draws `run` on canvas row `row`, positions counted
// from `first_column`: forward where the line climbs, backward where it
// falls, its colours kept within 0..255.
strokes::StrokeRecord run_record(const LineRun& run, int row, int first_column);

}  // namespace lanterns::tools
