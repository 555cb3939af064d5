// An installed tree, wherever it is put: the runner finds the sample data
// under share/ by relative steps from its own folder, and plays on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

TEST(InstalledTree, RunnerPlaysTheSampleUnderShareFromItsOwnPlace) {
    testing::TempDir root;
    const fs::path prefix = root.path() / "moved" / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/lanterns/data");
    fs::create_directories(root.path() / "empty");
    fs::copy_file(fs::path(LANTERNS_BIN_DIR) / "lanterns", prefix / "bin/lanterns");
    for (const char* name : {"LANTERNS.05H", "LANTERNS.04H"}) {
        fs::copy_file(fs::path(LANTERNS_BIN_DIR) / "data" / name,
                      prefix / "share/lanterns/data" / name);
    }
    // strokes reads its script; without one it would stop with exit 1.
    const std::string command = "cd '" + (root.path() / "empty").string() + "' && '" +
                                (prefix / "bin/lanterns").string() +
                                "' run strokes --headless --no-player 2>&1";
    std::string said;
    EXPECT_EQ(testing::run_command(command, &said), 0) << said;
    EXPECT_NE(
        said.find("playing the bundled sample from " + (prefix / "share/lanterns/data").string()),
        std::string::npos)
        << said;
}

}  // namespace
}  // namespace lanterns::apps
