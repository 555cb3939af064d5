#include "frontend/sound/sound_queue.h"

#include <algorithm>
#include <cmath>

namespace lanterns::frontend {

namespace {

constexpr uint64_t kRingFrames = 1u << 16;  // 1.4 s, far beyond any fill the control allows
constexpr uint64_t kRingMask = kRingFrames - 1;
// Smoothing of the fill, per block: about 5 blocks of 10 ms, three bursts.
constexpr double kSmoothing = 0.2;
// The first second of playing, when the run itself is starting up (a program
// may compute its tables before its first pictures, and its refreshes come
// late, then together), is not counted in the worst lag nor as stalls.
constexpr uint64_t kStartingBlocks = 100;
constexpr double kExactBand = SoundQueue::kRefreshFrames / 4.0;
constexpr double kCoarseBand = SoundQueue::kRefreshFrames / 2.0;
// Frames of distance for the fine rate to reach its limit past the exact band.
constexpr double kFineSpan = kCoarseBand - kExactBand;

}  // namespace

SoundQueue::SoundQueue() : ring_(2 * kRingFrames, 0.0f) {}

float SoundQueue::frame_at(uint64_t index, int channel) const {
    return ring_[2 * (index & kRingMask) + static_cast<uint64_t>(channel)];
}

double SoundQueue::rate_for(double distance) const {
    const double size = std::abs(distance);
    if (finishing_ || size <= kExactBand) return 1.0;
    const double sign = distance > 0 ? 1.0 : -1.0;
    const double fine = kFineRate * std::min(1.0, (size - kExactBand) / kFineSpan);
    // The coarse part takes a fifth of the distance past its band out in a
    // block, gently enough for the smoothing to follow without overshoot.
    const double coarse = size > kCoarseBand
                              ? std::min(kCoarseRate, (size - kCoarseBand) / (5.0 * kCushionFrames))
                              : 0.0;
    return 1.0 + sign * (fine + coarse);
}

void SoundQueue::push(std::span<const float> stereo) {
    std::lock_guard lock(mutex_);
    const uint64_t frames = stereo.size() / 2;
    for (uint64_t i = 0; i < frames; ++i) {
        const uint64_t at = 2 * ((written_ + i) & kRingMask);
        ring_[at] = stereo[2 * i];
        ring_[at + 1] = stereo[2 * i + 1];
    }
    written_ += frames;
    // A dry spell counts once the run goes on after it; the end of a run,
    // after which nothing comes, is none.
    if (ran_dry_) ++report_.stalls;
    ran_dry_ = false;
    // A device that stopped taking frames: the oldest go.
    const double oldest = static_cast<double>(written_ - std::min(written_, kRingFrames - 2));
    position_ = std::max(position_, oldest);
}

void SoundQueue::pull(std::span<float> stereo) {
    std::lock_guard lock(mutex_);
    const size_t block = stereo.size() / 2;
    double fill = static_cast<double>(written_) - position_;
    if (!playing_) {
        // The fill rises a burst at a time while nothing plays: starting
        // within half a burst of the target either way keeps the start near it.
        if (fill < kTargetFrames - kRefreshFrames / 2.0 && !finishing_) {
            std::fill(stereo.begin(), stereo.end(), 0.0f);
            return;
        }
        playing_ = true;
        smoothed_fill_ = fill;
    }
    smoothed_fill_ += kSmoothing * (fill - smoothed_fill_);
    const double rate = rate_for(smoothed_fill_ - kTargetFrames);
    size_t out = 0;
    for (; out < block; ++out) {
        const auto index = static_cast<uint64_t>(position_);
        double fraction = position_ - static_cast<double>(index);
        if (index >= written_) break;
        if (fraction != 0.0 && index + 1 >= written_) {
            if (!finishing_) break;
            fraction = 0.0;  // the very last frame
        }
        for (int channel = 0; channel < 2; ++channel) {
            const float a = frame_at(index, channel);
            const float b = fraction == 0.0 ? a : frame_at(index + 1, channel);
            stereo[2 * out + static_cast<size_t>(channel)] =
                a + (b - a) * static_cast<float>(fraction);
        }
        position_ += rate;
    }
    std::fill(stereo.begin() + static_cast<ptrdiff_t>(2 * out), stereo.end(), 0.0f);
    if (out < block && !finishing_) {
        // Dry: the queue fills up to its target again before playing on,
        // rather than playing each burst as it comes.
        ran_dry_ = played_blocks_ > kStartingBlocks;
        playing_ = false;
    }
    if (finishing_) return;
    // Against the picture: how far the queue is from the latency it is
    // meant to have, which is how far the sound is from the picture.
    const double lag = smoothed_fill_ - kTargetFrames;
    report_.lag_frames = lag;
    if (!playing_) return;
    if (++played_blocks_ <= kStartingBlocks) return;
    report_.worst_lag_frames = std::max(report_.worst_lag_frames, std::abs(lag));
    report_.slowest_rate = std::min(report_.slowest_rate, rate);
    report_.fastest_rate = std::max(report_.fastest_rate, rate);
}

void SoundQueue::finish() {
    std::lock_guard lock(mutex_);
    finishing_ = true;
}

SoundQueue::Report SoundQueue::report() const {
    std::lock_guard lock(mutex_);
    Report report = report_;
    report.queued_frames = written_ - std::min(written_, static_cast<uint64_t>(position_));
    return report;
}

}  // namespace lanterns::frontend
