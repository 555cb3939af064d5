// The window's sound device under SDL's dummy and disk drivers, which take
// frames at the pace of real time: fed as a window run feeds it, one refresh
// of frames at each latch with the wall clock kept in step, it runs dry only
// when the feeding itself came a cushion late, which a busy computer may
// make it; that is measured, not hoped for.
#include "frontend/audio_device.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "machine/timing.h"
#include "support/test_support.h"

namespace lanterns::frontend {
namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void play_two_seconds(const char* driver) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    testing::TempDir folder;
    setenv("SDL_DISKAUDIOFILE", (folder.path() / "sound.raw").c_str(), 1);
    std::string why;
    const std::unique_ptr<AudioDevice> device = AudioDevice::open(1.0, why);
    ASSERT_NE(device, nullptr) << why;
    EXPECT_EQ(device->driver(), driver);

    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = cpu_seconds();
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
    ::testing::Test::RecordProperty(std::string(driver) + "_cpu_percent",
                                    static_cast<int>(100 * (cpu_seconds() - cpu_before) / wall));
    ::testing::Test::RecordProperty("latency_ms",
                                    static_cast<int>(device->latency_seconds() * 1000));
    EXPECT_LT(device->latency_seconds(), 0.05);
}

TEST(AudioDeviceTest, PlaysARunWithoutAStall) {
    play_two_seconds("dummy");
    play_two_seconds("disk");
}

}  // namespace
}  // namespace lanterns::frontend
