// `--music FILE` and `--mute` on the runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "player/tune/xm_writer.h"
#include "support/test_support.h"
#include "test_modules.h"

namespace lanterns::player {
namespace {

namespace fs = std::filesystem;

// One line naming the module, exit 2, and nothing run: the frame folder is
// not even made.
TEST(MusicRunnerTest, AModuleThatCannotBeReadStopsTheRunBeforeItStarts) {
    testing::TempDir folder;
    const fs::path text = folder.write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    const fs::path missing = folder.path() / "missing.xm";
    // Three ways to fail: a file that is no module, a path that does not exist, and a folder in
    // place of a file.
    for (const fs::path& module : {text, missing, folder.path()}) {
        const fs::path frames = folder.path() / "frames";
        std::string output;
        EXPECT_EQ(testing::run_lanterns("run opening --headless --key-at 0 --music " +
                                            module.string() + " --frames " + frames.string(),
                                        &output),
                  2);
        // Position 0 means that nothing is printed ahead of the message.
        EXPECT_EQ(output.find("lanterns: --music " + module.string() + ": "), 0u) << output;
        // The first line break is also the last character, so the output is exactly one line.
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
        // All three passes share this path, so a folder made by any of them would be noticed here.
        EXPECT_FALSE(fs::exists(frames));
    }
}

TEST(MusicRunnerTest, AnotherModuleOrNoSoundPlaysTheScreens) {
    testing::TempDir folder;
    const auto bytes = tune::write_xm(testing::sine_song(90, 3, 16, 2));
    const fs::path module = folder.write("other.xm", bytes);
    // The last case gives both options at once: they do not exclude each other, and the run still
    // succeeds.
    for (const std::string& options : {"--music " + module.string(), std::string("--mute"),
                                       "--mute --music " + module.string()}) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns("run closing --headless --key-at 0 " + options, &output), 0)
            << options << output;
        // A run that succeeds prints nothing, so even a warning about the module would fail here.
        EXPECT_EQ(output, "") << options;
    }
}

}  // namespace
}  // namespace lanterns::player
