// The part of a run's sound that a recording keeps, as every recorder keeps
// it (the native file's sound stream and the page's alike).
//
// The run's sound starts at the machine's start; a recording starts at its
// first frame's instant. The frames before that instant are left out, so the
// sound of machine time t sits at the same time in the file as the picture
// shown at t. A clip cut out of the middle of a run starts and ends its sound
// with a 10 ms fade, so that neither end clicks. Frames are counted from the
// machine's start (48 kHz stereo, interleaved left, right).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lanterns::present {

class SoundCut {
  public:
    static constexpr uint32_t kFadeFrames = 480;  // 10 ms

    // The run's frames before this one are never wanted: the clip starts no
    // earlier. Frames that arrive before start_at are kept from here on only.
    void keep_from(uint64_t run_frame) { keep_from_ = run_frame; }
    // The run's frame at the recording's first picture; `fade_in` when that
    // is inside the run's sound rather than at its beginning. Only the first
    // call counts.
    void start_at(uint64_t run_frame, bool fade_in);
    // A recording with no picture at all keeps its sound from the clip's start.
    void start_if_unknown() { start_at(keep_from_, false); }
    // The clip ends before this frame of the run, fading out to it.
    void end_at(uint64_t run_frame) { end_frame_ = run_frame; }
    bool started() const { return start_frame_.has_value(); }

    // The next frames of the run.
    void take(std::span<const float> stereo);

    // Writes what is kept and not written yet, once the start is known, in
    // blocks of `block_frames` frames, faded; with `all`, the last block is
    // what is left, however short. Stops at the first write that returns
    // false (a failed write: that block is gone too), and returns false then.
    using Write = std::function<bool(std::span<const float> stereo)>;
    bool drain(size_t block_frames, bool all, const Write& write);

  private:
    // Drops what lies before the start (or the kept part) and past the end.
    void trim();
    void fade(float* stereo, uint64_t first_frame, size_t frames) const;

    std::vector<float> pending_;           // interleaved frames not yet written
    uint64_t pending_first_ = 0;           // the run's frame that pending_ starts with
    std::optional<uint64_t> start_frame_;  // unknown until the first picture
    uint64_t keep_from_ = 0;
    bool fade_in_ = false;
    std::optional<uint64_t> end_frame_;
};

}  // namespace lanterns::present
