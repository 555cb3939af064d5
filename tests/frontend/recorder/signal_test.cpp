// Signals during a recording: the first ends the run as Ctrl+C does and the
// file is finished and kept; a second ends the process at once and leaves
// nothing partial behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/child_process.h"
#include "support/test_support.h"

namespace lanterns {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLanterns = std::string(LANTERNS_BIN_DIR) + "/lanterns";

// Whether the folder holds a file whose name starts with `prefix`.
bool holds_name_starting(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

// What the runner says, in a folder without data files, once its run goes
// ahead: its outputs are open and the show is about to play.
const std::string kPlaying = "playing the bundled sample";

// Waits until the recording into `folder`/x.mp4 has its file; with
// `playing`, until the run goes ahead too.
void start_recording(testing::ChildProcess& child, const fs::path& folder, bool playing = true) {
    for (auto give_up = std::chrono::steady_clock::now() + 30s;
         !holds_name_starting(folder, "x.mp4.partial-") &&
         std::chrono::steady_clock::now() < give_up;)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(holds_name_starting(folder, "x.mp4.partial-")) << child.error_output();
    if (playing) {
        ASSERT_TRUE(child.wait_for_output(kPlaying, 30s)) << child.error_output();
    }
}

TEST(RecordingSignals, EachEndsTheRunAndKeepsTheFile) {
    struct Case {
        int signal_number;
        int exit_code;
        bool playing;  // signalled once the run goes ahead, else once the file is there
    };
    // At once, too: the run may not have reached its first refresh yet,
    // and still finishes the recording there.
    for (const auto& [signal_number, exit_code, playing] :
         {Case{SIGINT, 130, true}, Case{SIGTERM, 143, true}, Case{SIGHUP, 129, true},
          Case{SIGTERM, 143, false}}) {
        testing::TempDir dir;
        testing::ChildProcess show(kLanterns, {"show", "--mute", "--record", "x.mp4"}, dir.path());
        start_recording(show, dir.path(), playing);
        ::kill(show.pid(), signal_number);
        EXPECT_EQ(show.wait_for_exit(60s), exit_code) << show.error_output();
        EXPECT_TRUE(fs::is_regular_file(dir.path() / "x.mp4")) << show.error_output();
        EXPECT_FALSE(holds_name_starting(dir.path(), "x.mp4.")) << signal_number;
        EXPECT_NE(show.error_output().find("lanterns: recorded "), std::string::npos)
            << show.error_output();
    }
}

TEST(RecordingSignals, ASecondEndsAtOnceAndRemovesThePartialFile) {
    testing::TempDir dir;
    testing::ChildProcess show(kLanterns, {"show", "--mute", "--record", "x.mp4"}, dir.path());
    start_recording(show, dir.path());
    ::kill(show.pid(), SIGTERM);
    ::kill(show.pid(), SIGINT);
    // Ended by the second signal itself (both may be pending at once, and
    // are then taken in the order of their numbers), with no file finished.
    const std::optional<int> exit_code = show.wait_for_exit(30s);
    EXPECT_TRUE(exit_code == 128 + SIGINT || exit_code == 128 + SIGTERM) << show.error_output();
    EXPECT_TRUE(fs::is_empty(dir.path())) << show.error_output();
}

}  // namespace
}  // namespace lanterns
