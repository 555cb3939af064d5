// Two recordings to one name at once: each writes a temporary file of its
// own, so neither spoils the other; the one that finishes second finds the
// name taken meanwhile, leaves that file be and says where its own is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/test_support.h"
#include "video_probe.h"

namespace lanterns {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RecordingSameName, TwoRunsAtOnceNeitherSpoilsTheOther) {
    testing::TempDir dir;
    const std::string lanterns = std::string(LANTERNS_BIN_DIR) + "/lanterns";
    const std::vector<std::string> arguments = {
        "run",      "lenses", "--key-at", "2", "--data", std::string(LANTERNS_BIN_DIR) + "/data",
        "--record", "x.mp4"};
    testing::ChildProcess first(lanterns, arguments, dir.path());
    testing::ChildProcess second(lanterns, arguments, dir.path());
    const std::optional<int> first_code = first.wait_for_exit(60s);
    const std::optional<int> second_code = second.wait_for_exit(60s);
    ASSERT_TRUE(first_code && second_code);
    // One made x.mp4; the other, finding it made, kept its own apart.
    EXPECT_EQ(*first_code + *second_code, 1) << first.error_output() << second.error_output();
    const std::string refused = *first_code == 1 ? first.error_output() : second.error_output();
    EXPECT_NE(refused.find("another program wrote it while this one did"), std::string::npos)
        << refused;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        ++files;
        EXPECT_NE(testing::probe_video(entry.path())["nb_read_frames"], "0") << entry.path();
    }
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace lanterns
