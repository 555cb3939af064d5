// Which input frame each refresh of the stroke script's first pass shows.
//
// The pass samples the input at one frame step a refresh (70.086 Hz) from a
// start time on: refresh k shows the last frame that began at or before
// start + k refreshes. An input that ends before the pass does starts over
// from the start time (a still holds), so it fills the pass; a longer one is
// cut at the pass's end. Frames come in presentation order and are laid into
// the window as they come; one that no refresh shows is dropped, so at most
// one frame a refresh is kept however fast the input runs.
#pragma once

#include <memory>
#include <vector>

#include "tools/stroke_window.h"

namespace lanterns::tools {

// The seconds from the start of the pass to the start of refresh k.
double refresh_seconds(int refresh);

// Where a clip's frame that starts at `time_seconds` ends: the first frame
// (`after_first` false) as long as its container says (`stated_seconds`),
// every later one as long as the gap from the frame before it (at
// `previous_seconds`), or as said where there is no gap. So the clip ends
// one gap after its last frame, reckoned from timestamps alone, which every
// demuxer reads alike.
double next_frame_end(bool after_first, double previous_seconds, double time_seconds,
                      double stated_seconds);

class ClipTimeline {
  public:
    // The pass shows the input from `from_seconds` for `refreshes` refreshes.
    ClipTimeline(double from_seconds, int refreshes, Framing framing);

    // Whether a frame beginning at `time_seconds` may still be shown: false
    // from the pass's end on, when the decoding can stop.
    bool wants(double time_seconds) const;
    // The next frame in presentation order, beginning at `time_seconds` of
    // the input (times that go backwards are taken as the one before).
    void add_frame(double time_seconds, const PixelView& frame);
    // The same for a frame already laid into the window (lay_into_window with
    // this timeline's framing), which may be done on other threads meanwhile.
    void add_laid_frame(double time_seconds, WindowImage laid);
    Framing framing() const { return framing_; }

    int frames_added() const { return frames_added_; }
    // Whether any frame showed at or after the start time (or before it,
    // held into it).
    bool has_frames() const { return !kept_.empty(); }

    // The frame that each refresh shows, given that the input ends at
    // `end_seconds` (the end of its last frame); for a still or an input of
    // unknown length, pass 0 and the last frame holds.
    std::vector<const WindowImage*> refresh_frames(double end_seconds) const;

  private:
    struct Kept {
        double time_seconds;
        std::shared_ptr<const WindowImage> image;
    };
    double from_seconds_;
    int refreshes_;
    Framing framing_;
    int frames_added_ = 0;
    std::vector<Kept> kept_;
};

}  // namespace lanterns::tools
