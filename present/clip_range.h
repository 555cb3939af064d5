// A stretch of a run's virtual time, [from, to): what a clip writes. The
// machine always runs from its start (a key pressed earlier still counts);
// only the images latched in the range reach the sinks that write files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "machine/latched_image.h"

namespace lanterns::present {

struct ClipRange {
    uint64_t from_ticks = 0;
    std::optional<uint64_t> to_ticks;  // none: to the end of the run

    bool holds(uint64_t ticks) const {
        return ticks >= from_ticks && (!to_ticks || ticks < *to_ticks);
    }
    bool is_clip() const { return from_ticks > 0 || to_ticks.has_value(); }
};

// The instant a run ends when it latched `latched_refreshes` images: its last
// picture is seen for one refresh.
uint64_t run_end_ticks(uint64_t latched_refreshes);

// Whether the picture latched at `refresh` is on screen for some of the
// range, over [R(k), R(k + 1)).
bool clip_shows_refresh(const ClipRange& clip, uint64_t refresh);

// How many of a run's refreshes show in the clip: those whose picture is on
// screen for some of the range, the one already showing at its start included.
uint64_t refreshes_in_clip(const ClipRange& clip, uint64_t latched_refreshes);

// Whether the clip starts before the end of a run that latched
// `latched_refreshes` images; one line saying when the run ends when not.
Status check_clip_start(const ClipRange& clip, uint64_t latched_refreshes);

// Hands on only the images latched in the range.
class ClippedSink : public machine::LatchSink {
  public:
    ClippedSink(ClipRange clip, machine::LatchSink& inner) : clip_(clip), inner_(inner) {}
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

  private:
    ClipRange clip_;
    machine::LatchSink& inner_;
};

}  // namespace lanterns::present
