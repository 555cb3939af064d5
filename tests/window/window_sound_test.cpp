// The window's sound, through SDL's disk driver, which takes the frames at
// the pace of real time and writes them to a file: the window run plays the
// very frames the player renders, from the machine's start, without running
// dry, and with sound on it still takes little of the processor.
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
#include "window/x11_harness.h"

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
    // The disk driver says it is one; nothing else may be said.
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
    const size_t compared = std::min(frames.size() - shift, expected.size());
    // All but what was still queued when the window closed.
    EXPECT_GT(compared, expected.size() - 2 * 4800);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + compared, frames.begin() + shift));
    const double share = opening.cpu_seconds() / opening.wall_seconds();
    std::cout << "lanterns run opening in a window with sound: " << share * 100
              << "% of one core\n";
    RecordProperty("cpu_percent", std::to_string(share * 100));
}

}  // namespace
}  // namespace lanterns::testing
