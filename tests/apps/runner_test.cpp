// The runner's answers to bad input: one line naming the culprit, exit 2,
// nothing run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

TEST(Runner, BadInputNamesTheCulpritAndExitsWith2) {
    testing::TempDir dir;
    const fs::path file = dir.write("plain-file", {1});
    struct Case {
        std::string arguments;
        std::string named;
    };
    const Case cases[] = {
        {"run nosuch", "nosuch"},
        {"run", "which program"},
        {"frobnicate", "frobnicate"},
        {"run lenses --bogus 1", "--bogus"},
        {"run lenses --key-at soon", "soon"},
        {"run lenses --memory -5", "-5"},
        {"show --pace fast", "fast"},
        {"show --scale blurry", "blurry"},
        {"show --screenshot-at later", "later"},
        {"run lenses --data", "--data"},
        {"show --data " + (dir.path() / "absent").string(), "absent"},
        {"show --frames " + (file / "sub").string(), "plain-file"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns(c.arguments, &output), 2) << c.arguments;
        EXPECT_NE(output.find(c.named), std::string::npos) << c.arguments << ": " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

TEST(Runner, HelpTellsTheCommandsAndOptions) {
    std::string output;
    EXPECT_EQ(testing::run_lanterns("--help", &output), 0);
    EXPECT_NE(output.find("run PROGRAM"), std::string::npos);
    EXPECT_EQ(testing::run_lanterns("run --help", &output), 0);
    for (const char* option : {"--data", "--frames", "--key-at", "--memory", "--headless",
                               "--fullscreen", "--pace", "--scale", "--screenshot-at"}) {
        EXPECT_NE(output.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace lanterns::apps
