#include "present/frame_schedule.h"

#include <algorithm>

#include "machine/timing.h"

namespace lanterns::present {

FrameSchedule::Frames FrameSchedule::on_latch(uint64_t refresh) {
    const uint64_t shown_from = machine::refresh_start_ticks(refresh);
    const uint64_t shown_until =
        std::min(shown_from + machine::kTicksPerRefresh, clip_.to_ticks.value_or(UINT64_MAX));
    if (shown_until <= clip_.from_ticks) return {};
    if (!origin_ticks_) origin_ticks_ = std::max(clip_.from_ticks, shown_from);
    if (shown_until <= *origin_ticks_) return {};
    end_ticks_ = shown_until;
    // Frame n stands at origin + n x seconds / frames seconds; in dot-clock
    // ticks scaled by `frames` that is exact in whole numbers. With terms of
    // at most 10^6 this stays within 64 bits for runs of many hours.
    const uint64_t span_scaled = (shown_until - *origin_ticks_) * rate_.frames;
    const uint64_t frame_scaled = uint64_t{rate_.seconds} * machine::kDotClockHz;
    // The frames not given yet up to the first at or after the end of this
    // image's time on screen are its own.
    const uint64_t first = next_frame_;
    next_frame_ = std::max(first, (span_scaled + frame_scaled - 1) / frame_scaled);
    return Frames{first, next_frame_ - first};
}

}  // namespace lanterns::present
