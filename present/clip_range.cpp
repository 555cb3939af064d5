/*
 * Places a run's refreshes against a clip's range of ticks, treating the picture of refresh k as
 * visible from the start of k to the start of k + 1. Counting goes by that overlap, while the sink
 * goes by the latch instant alone.
 */
#include "present/clip_range.h"

#include <cstdio>

#include "machine/timing.h"

namespace lanterns::present {

uint64_t run_end_ticks(uint64_t latched_refreshes) {
    return machine::refresh_start_ticks(latched_refreshes + 1);
}

bool clip_shows_refresh(const ClipRange& clip, uint64_t refresh) {
    const uint64_t shown_from = machine::refresh_start_ticks(refresh);
    // Both comparisons are strict: a picture that ends exactly at from_ticks, or starts exactly at
    // *to_ticks, is outside.
    return shown_from + machine::kTicksPerRefresh > clip.from_ticks &&
           (!clip.to_ticks || shown_from < *clip.to_ticks);
}

uint64_t refreshes_in_clip(const ClipRange& clip, uint64_t latched_refreshes) {
    uint64_t count = 0;
    for (uint64_t k = 1; k <= latched_refreshes; ++k) count += clip_shows_refresh(clip, k) ? 1 : 0;
    return count;
}

Status check_clip_start(const ClipRange& clip, uint64_t latched_refreshes) {
    const uint64_t end = run_end_ticks(latched_refreshes);
    // A clip starting exactly at the end is refused too.
    if (clip.from_ticks < end) return {};
    char text[120];
    std::snprintf(text, sizeof text, "--from %.3f: the run ends at %.3f seconds",
                  static_cast<double>(clip.from_ticks) / machine::kDotClockHz,
                  static_cast<double>(end) / machine::kDotClockHz);
    return Failure{text};
}

void ClippedSink::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    if (clip_.holds(machine::refresh_start_ticks(image.refresh))) inner_.on_latch(image, input);
}

}  // namespace lanterns::present
