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

// The pieces of one row's wanted values: they depend on nothing else, so a
// row is split once for as long as its input frame shows.
class RowTree {
  public:
    explicit RowTree(std::span<const double> wanted);

    struct Piece {
        LineRun line;
        double fitted_error;  // of the line against the wanted values
        int children[2];      // -1: none; children come after their parent
        int leaves;           // pieces at the bottom of its split: the most runs it can use
    };
    const std::vector<Piece>& pieces() const { return pieces_; }
    std::span<const double> wanted() const { return wanted_; }

  private:
    // The line that fits positions first..last best, and its squared error.
    LineRun fit(int first, int last, double& error) const;
    double fit_error(int first, int last) const;
    int build(int first, int last, int depth);

    std::vector<double> wanted_;
    // Sums over the positions before each one (one more entry than
    // positions): of the wanted values, their squares and their products
    // with the position.
    std::vector<double> sum_, sum_squared_, sum_by_position_;
    std::vector<Piece> pieces_;
};

// What runs over a row's pieces take off its error as the row is now.
class RowPlan {
  public:
    RowPlan(const RowTree& tree, std::span<const uint8_t> current);

    // What the best set of n runs takes off the row's squared error; never
    // less with more runs.
    double gain(int runs) const { return best_[0][runs]; }
    // The runs of that set.
    std::vector<LineRun> runs(int count) const;

  private:
    void collect(int piece, int count, std::vector<LineRun>& out) const;

    const RowTree* tree_;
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
