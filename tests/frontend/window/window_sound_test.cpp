// The window's sound, through SDL's disk driver, which takes the frames at
// about the pace of real time (several percent slower) and writes them to a
// file: the window run plays the player's frames, from the machine's start,
// without running dry, and what was queued at the end is played; with sound
// on it still takes little of the processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "support/opening_sound.h"
#include "support/test_support.h"
#include "x11_harness.h"

namespace lanterns::testing {
namespace {

using namespace std::chrono_literals;

TEST(WindowSound, PlaysThePlayersFramesWithoutRunningDry) {
    TempDir here;
    const std::filesystem::path played = here.path() / "played.raw";
    const char* driver_before = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = driver_before ? driver_before : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    ChildProcess opening(std::string(LANTERNS_BIN_DIR) + "/lanterns",
                         {"run", "opening", "--key-at", "3"}, here.path());
    ASSERT_EQ(opening.wait_for_exit(20s), 0) << opening.error_output();
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");
    // The disk driver says it is one; no dry spell may be reported.
    EXPECT_EQ(opening.error_output().find("ran dry"), std::string::npos) << opening.error_output();

    std::ifstream in(played, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    const std::vector<float> expected = opening_sound(3.0, 0);
    // The device plays silence while it waits for its cushion: line the two
    // up at the first sound of the song.
    auto first_sound = [](const std::vector<float>& v) {
        return std::find_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }) - v.begin();
    };
    const ptrdiff_t shift = first_sound(frames) - first_sound(expected);
    ASSERT_GE(shift, 0);
    std::cout << "silence before the device started: " << shift / 2 << " frames\n";
    // The first block exactly as the player made it, before the slow driver
    // made the queue change its rate.
    const size_t exact = 2 * 480;
    ASSERT_GE(frames.size() - shift, exact);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + exact, frames.begin() + shift));
    // All of it, the end included, but what the queue took out to keep up
    // with the picture (at most an eighth) and the last refresh.
    EXPECT_GT(static_cast<double>(frames.size() - shift),
              0.875 * static_cast<double>(expected.size()) - 2 * 685);
    const double share = opening.cpu_seconds() / opening.wall_seconds();
    std::cout << "lanterns run opening in a window with sound: " << share * 100
              << "% of one core\n";
    RecordProperty("cpu_percent", std::to_string(share * 100));
}

TEST(WindowSound, ADeviceThatCannotOpenIsOneLineAndTheShowPlaysOn) {
    // ALSA with a device it does not know, as on a machine without a sound
    // card: its library would print a line of its own for each step.
    const char* driver_before = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = driver_before ? driver_before : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "lanterns-no-such-device", 1);
    TempDir here;
    ChildProcess run(
        std::string(LANTERNS_BIN_DIR) + "/lanterns",
        {"run", "lenses", "--key-at", "0.5", "--data", std::string(LANTERNS_BIN_DIR) + "/data"},
        here.path());
    const std::optional<int> exit_code = run.wait_for_exit(20s);
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    unsetenv("AUDIODEV");
    EXPECT_EQ(exit_code, 0) << run.error_output();
    const std::string said = run.error_output();
    EXPECT_EQ(said.rfind("lanterns: no sound: ", 0), 0u) << said;
    EXPECT_NE(said.find("; the show plays on without it\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace lanterns::testing
