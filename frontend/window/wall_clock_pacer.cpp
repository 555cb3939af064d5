/*
 * Turns a refresh number into a deadline counted from one anchor rather than from the last wait,
 * so late wake-ups do not add up.
 */
#include "frontend/window/wall_clock_pacer.h"

#include <utility>

namespace lanterns::frontend {

WallClockPacer::WallClockPacer(double refreshes_per_second, WallClock wall_clock)
    : refreshes_per_second_(refreshes_per_second), wall_clock_(std::move(wall_clock)) {}

void WallClockPacer::wait_until_due(uint64_t refresh) {
    const Clock::time_point now = wall_clock_.now();
    // A number below the anchor's would wrap round in the unsigned subtraction below, so it
    // anchors anew.
    if (!anchor_time_ || refresh < anchor_refresh_) {
        anchor_time_ = now;
        anchor_refresh_ = refresh;
        return;
    }
    // At 50 refreshes per second, refresh 110 anchored at 100 is due after 0.2 s.
    const std::chrono::duration<double> since_anchor(
        static_cast<double>(refresh - anchor_refresh_) / refreshes_per_second_);
    const Clock::time_point due =
        *anchor_time_ + std::chrono::duration_cast<Clock::duration>(since_anchor);
    if (now - due > kMostBehind) {
        anchor_time_ = now;
        anchor_refresh_ = refresh;
        return;
    }
    if (due > now) wall_clock_.sleep_until(due);
}

}  // namespace lanterns::frontend
