#include "frontend/window/wall_clock_pacer.h"

#include <thread>

namespace lanterns::frontend {

WallClockPacer::WallClockPacer(double refreshes_per_second)
    : refreshes_per_second_(refreshes_per_second) {}

void WallClockPacer::wait_until_due(uint64_t refresh) {
    const Clock::time_point now = Clock::now();
    if (!anchor_time_ || refresh < anchor_refresh_) {
        anchor_time_ = now;
        anchor_refresh_ = refresh;
        return;
    }
    const std::chrono::duration<double> since_anchor(
        static_cast<double>(refresh - anchor_refresh_) / refreshes_per_second_);
    const Clock::time_point due =
        *anchor_time_ + std::chrono::duration_cast<Clock::duration>(since_anchor);
    if (now - due > kMostBehind) {
        anchor_time_ = now;
        anchor_refresh_ = refresh;
        return;
    }
    std::this_thread::sleep_until(due);
}

}  // namespace lanterns::frontend
