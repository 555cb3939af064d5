// `./run.sh` without a display: it records the show to lanterns.mp4 unless
// the arguments say what to do, and says only what really happened. Run from
// a copy of the script beside a tree whose install step and build do nothing
// and whose runner is the one built here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

void write_script(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

TEST(RunScript, WithoutADisplayItSaysWhatBecameOfTheShow) {
    testing::TempDir tree;
    fs::copy_file(fs::path(LANTERNS_SOURCE_DIR) / "run.sh", tree.path() / "run.sh");
    fs::create_directories(tree.path() / "scripts");
    fs::create_directories(tree.path() / "build/release/bin");
    fs::create_directories(tree.path() / "stubs");
    fs::create_directories(tree.path() / "here");
    write_script(tree.path() / "scripts/install_debian_packages.sh", "#!/bin/sh\n");
    write_script(tree.path() / "stubs/cmake", "#!/bin/sh\n");
    fs::create_symlink(fs::path(LANTERNS_BIN_DIR) / "lanterns",
                       tree.path() / "build/release/bin/lanterns");
    const fs::path here = tree.path() / "here";
    const std::string run = "cd " + here.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY PATH=" +
                            (tree.path() / "stubs").string() + ":$PATH ../run.sh ";
    struct Case {
        std::string arguments;
        int exit_code;
        std::string says;      // a line of the output
        std::string made;      // the file the run leaves, if any
        bool claims_the_show;  // says "the show is in .../lanterns.mp4"
    };
    const Case cases[] = {
        {"--help", 0, "usage: lanterns show [options]", "", false},
        {"--version", 0, "lanterns ", "", false},
        {"--record own.mp4 --key-at 0 --mute", 0, "to " + (here / "own.mp4").string(), "own.mp4",
         false},
        {"--record=eq.mp4 --key-at 0 --mute", 0, "to " + (here / "eq.mp4").string(), "eq.mp4",
         false},
        {"--headless --key-at 0", 0, "playing the bundled sample", "", false},
        {"--bogus", 2, "run.sh: nothing was recorded", "", false},
        {"--key-at 0 --mute", 0, "run.sh: no display here, so the show is recorded to",
         "lanterns.mp4", true},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_command(run + c.arguments + " 2>&1", &output), c.exit_code)
            << c.arguments << "\n"
            << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << "\n" << output;
        const bool claims =
            output.find("run.sh: the show is in " + (here / "lanterns.mp4").string() + "\n") !=
            std::string::npos;
        EXPECT_EQ(claims, c.claims_the_show) << c.arguments << "\n" << output;
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::is_regular_file(here / c.made)) << c.arguments;
            fs::remove(here / c.made);
        }
        EXPECT_TRUE(fs::is_empty(here)) << c.arguments;
    }
}

}  // namespace
}  // namespace lanterns::apps
