// A file-size limit (`ulimit -f`) met while writing: the write fails as on a
// full disk, whatever writes it. The limit is set in a child shell with
// SIGXFSZ left at its default, which would kill the process (exit 153) and
// leave NAME.partial-PID-N behind had the runner not ignored it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

// The names in `folder` and below it.
std::vector<std::string> names_under(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSizeLimit, AWritePastItFailsInOneLineAndLeavesNothingPartial) {
    struct Case {
        std::string words;  // after "lanterns", in the case's folder
        int limit_kib;
        std::string named;  // the output the line names
        std::vector<std::string> left;
    };
    const std::string picture = LANTERNS_BIN_DIR "/data/LANTERNS.05H";
    const std::string lenses = "run lenses --data data --key-at 1 ";
    const Case cases[] = {
        {lenses + "--record out.mp4", 40, "out.mp4", {"data", "data/LANTERNS.05H"}},
        // The first frame fits, the second does not.
        {lenses + "--headless --mute --frames frames",
         10,
         "frames/000002.png",
         {"data", "data/LANTERNS.05H", "frames", "frames/000001.png"}},
        {lenses + "--headless --mute --digests digests.txt",
         1,
         "digests.txt",
         {"data", "data/LANTERNS.05H"}},
        {lenses + "--headless --mute --screenshot-at 0.5",
         10,
         "lanterns-000036.png",
         {"data", "data/LANTERNS.05H"}},
        {"picture --to-png data/LANTERNS.05H out.png",
         10,
         "out.png",
         {"data", "data/LANTERNS.05H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        testing::TempDir dir;
        fs::create_directory(dir.path() / "data");
        fs::copy_file(picture, dir.path() / "data" / "LANTERNS.05H");
        std::string output;
        const int exit_code =
            testing::run_command("cd '" + dir.path().string() + "' && bash -c 'ulimit -f " +
                                     std::to_string(c.limit_kib) +
                                     "; exec " LANTERNS_BIN_DIR "/lanterns " + c.words + "' 2>&1",
                                 &output);
        EXPECT_EQ(exit_code, 1) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(c.named), std::string::npos) << output;
        EXPECT_NE(output.find("File too large"), std::string::npos) << output;
        EXPECT_EQ(names_under(dir.path()), c.left);
    }
}

}  // namespace
}  // namespace lanterns::apps
