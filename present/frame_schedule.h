// Which output frames of a recording show which latched image.
//
// Output frame n stands at the instant origin + n / rate and shows the
// newest image latched at or before it, the rule the window's own pacing
// follows. At the show's rate that is one frame per refresh; at 60 frames a
// second about one latched image in seven is shown by no frame, and at rates
// above the show's some images fill two frames. The origin is the clip's
// start, or the first latch when that comes later (a run latches its first
// image one refresh after its start); frames stop at the clip's end, and the
// last one lasts only until then (end_ticks), so the file ends with its sound.
#pragma once

#include <cstdint>
#include <optional>

#include "present/clip_range.h"
#include "present/frame_rate.h"

namespace lanterns::present {

class FrameSchedule {
  public:
    FrameSchedule(FrameRate rate, ClipRange clip) : rate_(rate), clip_(clip) {}

    // The output frames [first, first + count) that show the image latched at
    // `refresh`; latches come in order, one per refresh.
    struct Frames {
        uint64_t first = 0;
        uint64_t count = 0;
    };
    Frames on_latch(uint64_t refresh);

    // The instant of frame 0, known from the first latch the clip shows.
    std::optional<uint64_t> origin_ticks() const { return origin_ticks_; }
    // Whether the clip has started at its own --from (and not at the run's
    // first latch), so that its sound fades in.
    bool starts_inside_run() const { return origin_ticks_ && *origin_ticks_ == clip_.from_ticks; }
    uint64_t frames() const { return next_frame_; }
    // The end of the time the frames stand for: the clip's end, or the end of
    // the last latched image's refresh when the run ends first. The last
    // frame lasts only until then.
    std::optional<uint64_t> end_ticks() const { return end_ticks_; }

  private:
    FrameRate rate_;
    ClipRange clip_;
    std::optional<uint64_t> origin_ticks_;
    std::optional<uint64_t> end_ticks_;
    uint64_t next_frame_ = 0;
};

}  // namespace lanterns::present
