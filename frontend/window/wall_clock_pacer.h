// Keeps wall time in step with the virtual clock: refresh k is due on the
// wall clock (k - k0) refresh periods after the refresh k0 it was anchored at,
// and waiting for it sleeps (it never spins).
//
// When the run falls well behind (the machine computed for a long time
// without moving its clock, or the process was stopped), the pacer anchors
// anew instead of racing through the backlog.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "present/pacing.h"

namespace lanterns::frontend {

class WallClockPacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit WallClockPacer(double refreshes_per_second);

    // Sleeps until `refresh` is due; the first call anchors and returns.
    void wait_until_due(uint64_t refresh);

    double refreshes_per_second() const { return refreshes_per_second_; }

  private:
    static constexpr std::chrono::duration<double> kMostBehind{kMostBehindSeconds};

    double refreshes_per_second_;
    std::optional<Clock::time_point> anchor_time_;
    uint64_t anchor_refresh_ = 0;
};

}  // namespace lanterns::frontend
