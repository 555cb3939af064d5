// The window's sound queue over a whole show, against devices that play
// slower or faster than the wall clock: the sound stays within two refreshes
// of the picture, never runs dry, and the end is heard.
#include "frontend/sound/sound_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/timing.h"
#include "player/audio_sink.h"

namespace lanterns::frontend {
namespace {

constexpr double kRefreshHz =
    static_cast<double>(machine::kDotClockHz) / static_cast<double>(machine::kTicksPerRefresh);
constexpr uint64_t kShowRefreshes = 6 * 60 * 70;  // longer than the show
constexpr uint32_t kBlockFrames = 480;

struct Played {
    SoundQueue::Report report;
    std::vector<float> tail;  // the last blocks, after the end
};

// Feeds the queue a refresh's frames at each refresh of the wall clock, as
// the window's machine thread does, while a device of `pace` (1: the wall
// clock's) takes blocks of 480 frames; then lets the rest play out. The
// frames are a slow ramp, and the last refresh's frames are all 0.75.
Played play_show(double pace) {
    SoundQueue queue;
    std::vector<float> burst, block(2 * kBlockFrames);
    const double block_seconds = kBlockFrames / (player::kSampleRateHz * pace);
    uint64_t blocks = 0;
    for (uint64_t k = 1; k <= kShowRefreshes; ++k) {
        const uint64_t frames = player::frames_due(machine::refresh_start_ticks(k)) -
                                player::frames_due(machine::refresh_start_ticks(k - 1));
        burst.assign(2 * frames, k == kShowRefreshes ? 0.75f : static_cast<float>(k % 1000) / 1000);
        queue.push(burst);
        // The device's blocks until the next refresh.
        while (static_cast<double>(blocks + 1) * block_seconds <
               static_cast<double>(k) / kRefreshHz) {
            queue.pull(block);
            ++blocks;
        }
    }
    Played played{queue.report(), {}};
    queue.finish();
    for (int i = 0; i < 10; ++i) {
        queue.pull(block);
        played.tail.insert(played.tail.end(), block.begin(), block.end());
    }
    EXPECT_EQ(queue.report().queued_frames, 0u) << pace;
    return played;
}

TEST(SoundQueue, StaysWithThePictureWhateverTheDevicesPace) {
    // SDL's disk driver ran 3.5 to 8.7% slow; a card is off by a few
    // hundredths of a percent either way.
    for (const double pace : {0.913, 0.965, 0.9997, 1.0, 1.0003, 1.035, 1.087}) {
        const Played played = play_show(pace);
        const SoundQueue::Report& report = played.report;
        EXPECT_EQ(report.stalls, 0u) << pace;
        EXPECT_LT(report.worst_lag_frames, 2.0 * SoundQueue::kRefreshFrames) << pace;
        EXPECT_LT(std::abs(report.lag_frames), 1.0 * SoundQueue::kRefreshFrames) << pace;
        if (std::abs(pace - 1) < 0.001) {
            // A real card's drift: only changes of rate no one hears.
            EXPECT_GE(report.slowest_rate, 1 - SoundQueue::kFineRate) << pace;
            EXPECT_LE(report.fastest_rate, 1 + SoundQueue::kFineRate) << pace;
        }
        // The end is heard: the last refresh's frames come out, then silence.
        const auto last = std::find_if(played.tail.rbegin(), played.tail.rend(),
                                       [](float x) { return x != 0.0f; });
        ASSERT_NE(last, played.tail.rend()) << pace;
        EXPECT_FLOAT_EQ(*last, 0.75f) << pace;
    }
}

TEST(SoundQueue, AtTheWallClocksPaceTheRateHardlyMoves) {
    const SoundQueue::Report report = play_show(1.0).report;
    EXPECT_GE(report.slowest_rate, 1 - SoundQueue::kFineRate);
    EXPECT_LE(report.fastest_rate, 1 + SoundQueue::kFineRate);
}

TEST(SoundQueue, PlaysSilenceUntilNearTheTargetAndCountsADryQueue) {
    SoundQueue queue;
    const auto start = static_cast<size_t>(
        std::ceil(SoundQueue::kTargetFrames - SoundQueue::kRefreshFrames / 2.0));
    std::vector<float> block(2 * kBlockFrames, 1.0f);
    const std::vector<float> silence(2 * kBlockFrames, 0.0f), sound(2 * kBlockFrames, 0.5f);
    queue.push(std::vector<float>(2 * (start - 1), 0.5f));
    queue.pull(block);
    EXPECT_EQ(block, silence);
    queue.push(std::vector<float>(2, 0.5f));
    // Past the start-up second, fed as fast as it plays.
    for (int i = 0; i < 150; ++i) {
        queue.pull(block);
        EXPECT_EQ(block, sound) << i;
        queue.push(sound);
    }
    for (int i = 0; i < 4; ++i) queue.pull(block);
    EXPECT_EQ(block.back(), 0.0f);
    // A dry spell counts when the run goes on after it, not at its end; then
    // the queue fills up to its target again before it plays on.
    EXPECT_EQ(queue.report().stalls, 0u);
    queue.push(sound);
    EXPECT_EQ(queue.report().stalls, 1u);
    queue.pull(block);
    EXPECT_EQ(block, silence);
}

}  // namespace
}  // namespace lanterns::frontend
