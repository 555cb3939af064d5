// The frames between the machine's thread, which hands over each refresh's
// sound in one burst as the wall clock reaches that refresh, and the audio
// device, which takes them at its own pace. That pace is never quite the
// wall clock's: a sound card's crystal is off by a few hundredths of a
// percent, which over a whole show is most of a refresh; SDL's timed drivers
// (its disk driver) by several percent, seconds over a show. Played as they
// come, the sound would drift from the picture for as long as the show runs.
//
// So the queue is held near its target fill (kTargetFrames), measured
// smoothed over a fifth of a second, since the bursts make the fill rise and
// fall by a refresh:
//   - within a quarter of a refresh of the target the frames are played as
//     they are, bit for bit;
//   - beyond that the device reads them through a resampler whose rate
//     follows the distance, up to 0.3% faster or slower (5 cents, which no
//     one hears), enough for any real card;
//   - beyond half a refresh the rate may change by up to 12.5% more for a
//     block of the device's: a few milliseconds taken out, or played out
//     longer, until the queue is back. The sound then stays within a refresh
//     of its target, so within two of the picture, whatever the device's pace.
// The device plays silence until the fill first reaches the target, and when
// it runs dry. At the end of a run the rest plays out at the plain rate.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "machine/timing.h"
#include "player/audio_sink.h"

namespace lanterns::frontend {

class SoundQueue {
  public:
    // The frames of one refresh, rounded up: 685.
    static constexpr uint32_t kRefreshFrames = static_cast<uint32_t>(
        (machine::kTicksPerRefresh * player::kSampleRateHz + machine::kDotClockHz - 1) /
        machine::kDotClockHz);
    static constexpr uint32_t kCushionFrames = 480;  // 10 ms
    // A refresh's burst between two cushions: one for the device's block,
    // one for a machine thread that comes a few milliseconds late on a busy
    // computer, or a fast device that holds the queue a little below it.
    static constexpr uint32_t kTargetFrames = kCushionFrames + kRefreshFrames + kCushionFrames;
    static constexpr double kFineRate = 0.003;
    static constexpr double kCoarseRate = 0.125;

    SoundQueue();

    // The machine's thread: the next frames, interleaved left, right.
    void push(std::span<const float> stereo);
    // The device's thread: fills the whole block.
    void pull(std::span<float> stereo);
    // Nothing more comes: what is queued plays out as it is.
    void finish();

    struct Report {
        uint64_t stalls = 0;          // times the queue ran dry while the run went on
        double lag_frames = 0;        // smoothed fill less the target: > 0 behind
        double worst_lag_frames = 0;  // the largest distance either way, after the first second
        double slowest_rate = 1;      // of the resampler after the first second
        double fastest_rate = 1;
        uint64_t queued_frames = 0;
    };
    Report report() const;

  private:
    double rate_for(double distance_frames) const;
    float frame_at(uint64_t index, int channel) const;

    mutable std::mutex mutex_;
    std::vector<float> ring_;  // kRingFrames stereo frames
    uint64_t written_ = 0;     // frames ever pushed
    double position_ = 0;      // the next frame to read, with its fraction
    bool playing_ = false;
    bool finishing_ = false;
    bool ran_dry_ = false;  // since the last push
    uint64_t played_blocks_ = 0;
    double smoothed_fill_ = 0;
    Report report_;
};

}  // namespace lanterns::frontend
