/*
 * Queues a run's interleaved samples until the recording's start is known, then hands them on in
 * blocks with the clip's ends faded. take appends and trim cuts, and both rely on pending_first_
 * moving whenever frames leave the front. drain fades in place and then erases what it handed
 * over, so no frame is faded twice.
 */
#include "present/sound_cut.h"

#include <algorithm>

namespace lanterns::present {

void SoundCut::start_at(uint64_t run_frame, bool fade_in) {
    if (start_frame_) return;
    start_frame_ = run_frame;
    fade_in_ = fade_in;
    // Frames queued before the start was known may lie ahead of it; from now on the start replaces
    // keep_from_.
    trim();
}

void SoundCut::trim() {
    const uint64_t first_kept = start_frame_.value_or(keep_from_);
    if (pending_first_ < first_kept) {
        const uint64_t drop = std::min<uint64_t>(first_kept - pending_first_, pending_.size() / 2);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
        pending_first_ += drop;
    }
    if (end_frame_) {
        // The max keeps the unsigned difference from wrapping when the end lies before
        // pending_first_; the queue is then emptied.
        const uint64_t end = std::max(*end_frame_, pending_first_);
        pending_.resize(
            static_cast<size_t>(std::min<uint64_t>(pending_.size(), 2 * (end - pending_first_))));
    }
}

void SoundCut::fade(float* stereo, uint64_t first_frame, size_t frames) const {
    for (size_t i = 0; i < frames; ++i) {
        const uint64_t frame = first_frame + i;
        float gain = 1;
        if (fade_in_ && frame < *start_frame_ + kFadeFrames) {
            gain = static_cast<float>(frame - *start_frame_) / kFadeFrames;
        }
        // The last frame, end - 1, gets gain 0 and frame end - 241 gets 240 / 480 = 0.5; where
        // both fades overlap, the lower gain wins.
        if (end_frame_ && frame + kFadeFrames >= *end_frame_) {
            gain = std::min(gain, static_cast<float>(*end_frame_ - 1 - frame) / kFadeFrames);
        }
        stereo[2 * i] *= gain;
        stereo[2 * i + 1] *= gain;
    }
}

void SoundCut::take(std::span<const float> stereo) {
    const uint64_t arriving_first = pending_first_ + pending_.size() / 2;
    const uint64_t first_kept = start_frame_.value_or(keep_from_);
    // Before the clip: not kept at all, only counted.
    if (pending_.empty() && arriving_first + stereo.size() / 2 <= first_kept) {
        // With keep_from_ 1000, a first chunk of 800 frames only moves pending_first_ to 800; the
        // next 800 are queued and trim drops 200.
        pending_first_ = arriving_first + stereo.size() / 2;
        return;
    }
    pending_.insert(pending_.end(), stereo.begin(), stereo.end());
    trim();
}

bool SoundCut::drain(size_t block_frames, bool all, const Write& write) {
    if (!start_frame_) return true;
    size_t done = 0;
    bool written = true;
    while (true) {
        const size_t left = pending_.size() / 2 - done;
        if (left == 0 || (!all && left < block_frames)) break;
        const size_t frames = std::min(left, block_frames);
        float* first = pending_.data() + 2 * done;
        if (fade_in_ || end_frame_) fade(first, pending_first_ + done, frames);
        done += frames;
        if (!write({first, 2 * frames})) {
            written = false;
            break;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * done));
    pending_first_ += done;
    return written;
}

}  // namespace lanterns::present
