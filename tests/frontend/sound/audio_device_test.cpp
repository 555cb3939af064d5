// The window's sound device under SDL's dummy and disk drivers, which take
// frames at the pace of real time: fed as a window run feeds it, one refresh
// of frames at each latch with the wall clock kept in step, it runs dry only
// when the feeding itself came a cushion late, which a busy computer may
// make it; that is measured, not hoped for. Through the disk driver the
// sound also keeps with the picture (the sound queue's own tests follow it,
// in virtual time, over a whole show).
#include "frontend/sound/audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "machine/timing.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace lanterns::frontend {
namespace {

void play_two_seconds(const char* driver) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    testing::TempDir folder;
    setenv("SDL_DISKAUDIOFILE", (folder.path() / "sound.raw").c_str(), 1);
    Result<std::unique_ptr<AudioDevice>> opened = AudioDevice::open(1.0);
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<AudioDevice> device = std::move(*opened);
    EXPECT_EQ(device->driver(), driver);

    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = testing::process_cpu_seconds();
    const uint64_t refreshes = 140;  // two seconds
    std::vector<float> frames;
    uint64_t late_feeds = 0;
    for (uint64_t k = 1; k <= refreshes; ++k) {
        const auto due = start + std::chrono::nanoseconds((k - 1) * machine::kTicksPerRefresh *
                                                          1'000'000'000 / machine::kDotClockHz);
        if (std::chrono::steady_clock::now() - due > std::chrono::milliseconds(10)) ++late_feeds;
        const uint64_t count = player::frames_due(machine::refresh_start_ticks(k)) -
                               player::frames_due(machine::refresh_start_ticks(k - 1));
        frames.assign(2 * count, 0.25f);
        device->on_audio(frames);
        std::this_thread::sleep_until(
            start + std::chrono::nanoseconds(k * machine::kTicksPerRefresh * 1'000'000'000 /
                                             machine::kDotClockHz));
    }
    EXPECT_LE(device->stalls(), late_feeds);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::testing::Test::RecordProperty(
        std::string(driver) + "_cpu_percent",
        static_cast<int>(100 * (testing::process_cpu_seconds() - cpu_before) / wall));
    ::testing::Test::RecordProperty("latency_ms",
                                    static_cast<int>(device->latency_seconds() * 1000));
    EXPECT_LT(device->latency_seconds(), 0.05);
}

TEST(AudioDeviceTest, PlaysARunWithoutAStall) {
    play_two_seconds("dummy");
    play_two_seconds("disk");
}

// SDL's disk driver takes its blocks a few percent slower than the wall
// clock: in ten seconds a sound left to it would fall a fifth of a second or
// more behind. Fed as the window feeds it (one refresh of frames at each refresh
// of the wall clock, with no window), the sound is still within two
// refreshes of the picture at the end, and the end is heard. How late the
// feeding came, and how long the device itself stopped (its file not
// growing), which a busy computer decides, are measured and allowed for,
// never hoped away. It keeps real time, so it runs alone (tests/CMakeLists.txt).
TEST(AudioDeviceTest, TheDiskDriverKeepsWithThePictureForTenSeconds) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    testing::TempDir folder;
    const std::filesystem::path played = folder.path() / "sound.raw";
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    Result<std::unique_ptr<AudioDevice>> opened = AudioDevice::open(1.0);
    ASSERT_TRUE(opened) << opened.error();
    std::unique_ptr<AudioDevice> device = std::move(*opened);

    const uint64_t refreshes = 701;  // ten seconds
    const double frames_per_ms = player::kSampleRateHz / 1000.0;
    const auto start = std::chrono::steady_clock::now();
    const auto due = [&](uint64_t k) {
        return start + std::chrono::nanoseconds(k * machine::kTicksPerRefresh * 1'000'000'000 /
                                                machine::kDotClockHz);
    };
    double latest_ms = 0, latest_at_end_ms = 0;    // the feeding's lateness
    double stopped_ms = 0, stopped_at_end_ms = 0;  // the device's longest pause
    uintmax_t played_bytes = 0;
    auto grew = start;
    uint64_t late_feeds = 0;
    std::vector<float> frames;
    for (uint64_t k = 1; k <= refreshes; ++k) {
        const double late_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due(k - 1))
                .count();
        if (late_ms > 10) ++late_feeds;
        if (k > 70) latest_ms = std::max(latest_ms, late_ms);
        if (k + 14 > refreshes) latest_at_end_ms = std::max(latest_at_end_ms, late_ms);
        const uint64_t count = player::frames_due(machine::refresh_start_ticks(k)) -
                               player::frames_due(machine::refresh_start_ticks(k - 1));
        // A ramp, and the last refresh all 0.75, to find the end by.
        frames.assign(2 * count, k == refreshes ? 0.75f : static_cast<float>(k % 1000 + 1) / 1000);
        device->on_audio(frames);
        std::this_thread::sleep_until(due(k));
        std::error_code error;
        const uintmax_t bytes = std::filesystem::file_size(played, error);
        const auto now = std::chrono::steady_clock::now();
        if (!error && bytes != played_bytes) {
            played_bytes = bytes;
            grew = now;
        }
        const double still_ms = std::chrono::duration<double, std::milli>(now - grew).count();
        if (k > 70) stopped_ms = std::max(stopped_ms, still_ms);
        if (k + 70 > refreshes) stopped_at_end_ms = std::max(stopped_at_end_ms, still_ms);
    }
    const SoundQueue::Report at_end = device->report();
    device.reset();  // plays out what is queued
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double lag_ms = at_end.lag_frames / frames_per_ms;
    const double worst_ms = at_end.worst_lag_frames / frames_per_ms;
    const double pace = static_cast<double>(std::filesystem::file_size(played)) /
                        (2 * sizeof(float)) / (wall_s * player::kSampleRateHz);
    std::printf(
        "disk driver over ten seconds: the device's pace %.4f of the wall clock; lag "
        "at the end %.1f ms, at worst %.1f ms (two refreshes: 28.5 ms); the feeding at "
        "worst %.1f ms late, the device at most %.1f ms without a block (in the last "
        "second %.1f and %.1f ms)\n",
        pace, lag_ms, worst_ms, latest_ms, stopped_ms, latest_at_end_ms, stopped_at_end_ms);
    RecordProperty("lag_at_end_ms", std::to_string(lag_ms));
    RecordProperty("worst_lag_ms", std::to_string(worst_ms));
    RecordProperty("device_pace", std::to_string(pace));
    const double two_refreshes_ms = 2 * 1000.0 * static_cast<double>(machine::kTicksPerRefresh) /
                                    static_cast<double>(machine::kDotClockHz);
    EXPECT_LT(std::abs(lag_ms), two_refreshes_ms + latest_at_end_ms + stopped_at_end_ms);
    EXPECT_LT(worst_ms, two_refreshes_ms + latest_ms + stopped_ms);
    EXPECT_LE(at_end.stalls, late_feeds);

    // The end is heard: the last refresh's frames, then only silence.
    std::ifstream in(played, std::ios::binary);
    std::vector<float> tail(2 * 48000);
    in.seekg(-static_cast<std::streamoff>(tail.size() * sizeof(float)), std::ios::end);
    in.read(reinterpret_cast<char*>(tail.data()),
            static_cast<std::streamsize>(tail.size() * sizeof(float)));
    const auto last = std::find_if(tail.rbegin(), tail.rend(), [](float x) { return x != 0; });
    ASSERT_NE(last, tail.rend());
    EXPECT_FLOAT_EQ(*last, 0.75f);
}

}  // namespace
}  // namespace lanterns::frontend
