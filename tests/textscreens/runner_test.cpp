// `lanterns run opening|closing`: the runner makes the player resident unless
// told not to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run/play_options.h"
#include "support/test_support.h"

namespace lanterns::textscreens {
namespace {

std::vector<std::string> frame_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TextScreenRunner, WithThePlayerThePagesStartAtRefresh36) {
    // The key at 0.6 s, tick 15105000, is seen before the fourth character
    // (12588000 + 3 x 1200000); "b", "r" and "i" are drawn at 12588000,
    // 13788000 and 14988000 and first latched at R(36), R(39) and R(42).
    testing::TempDir folder;
    std::string output;
    EXPECT_EQ(
        testing::run_lanterns(
            "run opening --headless --key-at 0.6 --frames " + folder.path().string(), &output),
        0)
        << output;
    EXPECT_EQ(frame_files(folder.path()),
              (std::vector<std::string>{"000001.png", "000036.png", "000039.png", "000042.png"}));
}

TEST(TextScreenRunner, WithoutThePlayerBothScreensLeaveTheStartScreenAndExitZero) {
    for (const std::string program : {"opening", "closing"}) {
        testing::TempDir folder;
        std::string output;
        EXPECT_EQ(testing::run_lanterns("run " + program + " --headless --no-player --frames " +
                                            folder.path().string(),
                                        &output),
                  0)
            << output;
        EXPECT_EQ(frame_files(folder.path()), std::vector<std::string>{"000001.png"}) << program;
        EXPECT_EQ(output, "") << program;
    }
    const Result<run::PlayOptions> parsed =
        run::parse_play_options("run", {"closing", "--no-player", "--data", "."});
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->no_player);
    EXPECT_FALSE(run::parse_play_options("run", {"closing"})->no_player);
}

}  // namespace
}  // namespace lanterns::textscreens
