#include "tools/clip_timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "machine/timing.h"

namespace lanterns::tools {

namespace {

constexpr double kRefreshSeconds =
    static_cast<double>(machine::kTicksPerRefresh) / static_cast<double>(machine::kDotClockHz);

// The refresh whose instant is the first at or after `seconds` into the pass.
double first_refresh_at(double seconds) {
    return std::ceil(seconds / kRefreshSeconds);
}

}  // namespace

double refresh_seconds(int refresh) {
    return refresh * kRefreshSeconds;
}

double next_frame_end(bool after_first, double previous_seconds, double time_seconds,
                      double stated_seconds) {
    if (after_first && time_seconds > previous_seconds)
        return time_seconds + (time_seconds - previous_seconds);
    return time_seconds + stated_seconds;
}

ClipTimeline::ClipTimeline(double from_seconds, int refreshes, Framing framing)
    : from_seconds_(from_seconds), refreshes_(refreshes), framing_(framing) {}

bool ClipTimeline::wants(double time_seconds) const {
    return time_seconds < from_seconds_ + refresh_seconds(refreshes_);
}

void ClipTimeline::add_frame(double time_seconds, const PixelView& frame) {
    add_laid_frame(time_seconds, lay_into_window(frame, framing_));
}

void ClipTimeline::add_laid_frame(double time_seconds, WindowImage laid) {
    ++frames_added_;
    if (!kept_.empty()) time_seconds = std::max(time_seconds, kept_.back().time_seconds);
    const double into_pass = time_seconds - from_seconds_;
    // The frame before this one shows at the refresh instants from its own
    // start (or the pass's) up to this one's; with none in between, no
    // refresh shows it.
    if (!kept_.empty()) {
        const double before = std::max(kept_.back().time_seconds - from_seconds_, 0.0);
        if (refresh_seconds(static_cast<int>(first_refresh_at(before))) >= into_pass) {
            kept_.pop_back();
        }
    }
    kept_.push_back(Kept{time_seconds, std::make_shared<const WindowImage>(std::move(laid))});
}

std::vector<const WindowImage*> ClipTimeline::refresh_frames(double end_seconds) const {
    std::vector<const WindowImage*> frames;
    if (kept_.empty()) return frames;
    frames.reserve(refreshes_);
    // The stretch that repeats: from the start time (or the first frame, if
    // it begins later) to the end.
    const double first = std::max(from_seconds_, kept_.front().time_seconds);
    const double period = end_seconds - first;
    size_t at = 0;
    double last_instant = -1;
    for (int k = 0; k < refreshes_; ++k) {
        double instant = from_seconds_ + refresh_seconds(k);
        if (period > 0 && instant >= end_seconds) {
            instant = first + std::fmod(instant - first, period);
        }
        if (instant < last_instant) at = 0;  // started over
        last_instant = instant;
        while (at + 1 < kept_.size() && kept_[at + 1].time_seconds <= instant) ++at;
        frames.push_back(kept_[at].image.get());
    }
    return frames;
}

}  // namespace lanterns::tools
