// `lanterns show`: the five programs one after another on one machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/indexed_png.h"
#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

fs::path last_frame(const fs::path& folder) {
    fs::path last;
    for (const auto& entry : fs::directory_iterator(folder)) last = std::max(last, entry.path());
    return last;
}

TEST(Show, StopsAtTheFirstProgramThatFailsWithItsMessage) {
    testing::TempDir dir;
    dir.write("LANTERNS.05H", {1, 2, 3});  // the user's own, broken: no sample stands in
    std::string output;
    EXPECT_EQ(testing::run_lanterns("show --headless --mute --data " + dir.path().string() +
                                        " --frames " + (dir.path() / "frames").string(),
                                    &output),
              1);
    EXPECT_NE(output.find("lanterns: lenses: Cannot open file"), std::string::npos) << output;
    EXPECT_EQ(output.find("vectors"), std::string::npos) << output;
    // The last image is the failure's text screen, not a picture of a later part.
    EXPECT_FALSE(testing::read_indexed_png(last_frame(dir.path() / "frames")));
}

TEST(Show, OneKeyPressSkipsEveryPart) {
    testing::TempDir dir;
    std::string output;
    EXPECT_EQ(testing::run_lanterns(
                  "show --headless --mute --key-at 0 --frames " + (dir.path() / "frames").string(),
                  &output),
              0)
        << output;
    // The closing always ends through text mode.
    EXPECT_FALSE(testing::read_indexed_png(last_frame(dir.path() / "frames")));
}

}  // namespace
}  // namespace lanterns::apps
