// The runner's answers to bad input: one line naming the culprit, exit 2,
// nothing run. The parser's own refusals, each with its line, are tested
// in-process (tests/run/play_options_test.cpp); here the ones a process
// shows: a command that is not one, folders and files checked before the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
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
        {"run nosuch", "nosuch (the programs: opening, lenses, vectors, strokes, closing)"},
        {"run", "which program"},
        {"frobnicate", "frobnicate"},
        {"run lenses --bogus 1", "--bogus"},
        {"show --data " + (dir.path() / "absent").string(), "absent"},
        {"show --frames " + (file / "sub").string(), "plain-file"},
        {"show --digests " + (dir.path() / "absent" / "d.txt").string(), "absent"},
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
    for (const char* option :
         {"--data", "--frames", "--key-at", "--memory", "--headless", "--fullscreen", "--pace",
          "--scale", "--screenshot-at", "--digests"}) {
        EXPECT_NE(output.find(option), std::string::npos) << option;
    }
}

// The digest lines name exactly the images the frame dump writes, each with
// its SHA-1, so two builds can be compared by the lines alone.
TEST(Runner, DigestsListEveryDistinctImageOfTheFrameDump) {
    testing::TempDir dir;
    const fs::path digests = dir.path() / "digests.txt";
    const fs::path frames = dir.path() / "frames";
    std::string output;
    ASSERT_EQ(testing::run_lanterns("run vectors --headless --mute --key-at 3 --digests " +
                                        digests.string() + " --frames " + frames.string(),
                                    &output),
              0)
        << output;
    std::set<std::string> dumped;
    for (const auto& entry : fs::directory_iterator(frames)) dumped.insert(entry.path().stem());
    std::set<std::string> listed;
    std::ifstream in(digests);
    // "NNNNNN <sha1>": six digits, a space, forty lower-case hex digits.
    const auto well_formed = [](const std::string& line) {
        if (line.size() != 47 || line[6] != ' ') return false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i == 6) continue;
            const char c = line[i];
            const bool digit = c >= '0' && c <= '9';
            if (!(digit || (i > 6 && c >= 'a' && c <= 'f'))) return false;
        }
        return true;
    };
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(well_formed(line)) << line;
        listed.insert(line.substr(0, 6));
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, dumped);
}

}  // namespace
}  // namespace lanterns::apps
