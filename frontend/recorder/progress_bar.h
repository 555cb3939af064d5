// How far a recording has come, on standard error: a bar redrawn in place on
// a terminal, nothing until the end otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lanterns::frontend {

bool stderr_is_terminal();

class ProgressBar {
  public:
    // `terminal`: whether `out` shows a line redrawn with a carriage return.
    ProgressBar(std::FILE* out, bool terminal);

    // The number of refreshes the run will latch; 0 while it is not known.
    void set_total(uint64_t total_refreshes) { total_ = total_refreshes; }
    // Counts one refresh; redraws the bar at most ten times a second.
    void step();
    // Draws the bar a last time and ends its line.
    void finish();

    uint64_t done() const { return done_; }
    double elapsed_seconds() const;

  private:
    void draw();

    std::FILE* out_;
    bool terminal_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool drawn_ = false;
};

// "1:05" or "1:02:03".
std::string clock_text(double seconds);

// The bar's line: "[#####-----]  50%  350/700 refreshes  0:05 elapsed, 0:05 left",
// or the count and elapsed time alone while the total is unknown.
std::string progress_line(uint64_t done, uint64_t total, double elapsed_seconds);

}  // namespace lanterns::frontend
