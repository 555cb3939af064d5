// Output files: what may be replaced, what is refused, and what is left
// when writing fails or another program gets in the way.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "files/partial_files.h"
#include "support/test_support.h"

namespace lanterns::files {
namespace {

namespace fs = std::filesystem;

// Writes real files in temporary folders, then checks the target's contents, the error line and
// the names left behind. Some tests use write_output_file, which does the whole job in one call.
// Others use OutputFile, where create opens a stream on a temporary file and commit puts that file
// at the final name. They step in between the two calls, with a second writer, a swapped temporary
// file or no commit at all, to see that nobody's data is lost and no stray file stays.
const std::vector<uint8_t> kBytes = {'n', 'e', 'w'};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before put returns. Old contents are truncated.
void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Names in the folder, to see that no temporary file is left.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order; sorting lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, WhatAnExistingNameMayBe) {
    struct Case {
        std::string what;
        std::function<void(const fs::path& dir)> make;  // makes dir/OUT
        Existing existing;
        std::string error;  // empty: written; else a part of the line
    };
    // Longer than the 255 bytes that common Linux file systems allow for one name.
    const std::string long_name(300, 'x');
    // The folder, the link to nothing and the link loop are tried with write_streams, so they are
    // refused even where streams may be written. The FIFOs and the device are refused under
    // refuse_streams.
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) {}, Existing::refuse_streams, ""},
        {"a regular file", [](const fs::path& d) { put(d / "OUT", "old"); },
         Existing::refuse_streams, ""},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "OUT"); },
         Existing::write_streams, "OUT: is a folder"},
        {"a FIFO", [](const fs::path& d) { ::mkfifo((d / "OUT").c_str(), 0600); },
         Existing::refuse_streams, "OUT: a FIFO, not a regular file; not replaced"},
        {"a link to a FIFO",
         [](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             fs::create_symlink(d / "fifo", d / "OUT");
         },
         Existing::refuse_streams, "OUT: a FIFO, not a regular file"},
        {"a link to a device",
         [](const fs::path& d) { fs::create_symlink("/dev/null", d / "OUT"); },
         Existing::refuse_streams, "OUT: a character device, not a regular file"},
        {"a link to nothing", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "OUT"); },
         Existing::write_streams, "OUT: a symbolic link to nothing; not replaced"},
        {"a link loop", [](const fs::path& d) { fs::create_symlink(d / "OUT", d / "OUT"); },
         Existing::write_streams, "Too many levels of symbolic links"},
        {"in a missing folder",
         [](const fs::path& d) { fs::create_symlink(d / "none", d / "sub"); },
         Existing::refuse_streams, "cannot write there (No such file or directory)"},
    };
    for (const Case& c : cases) {
        lanterns::testing::TempDir dir;
        c.make(dir.path());
        // Here sub is a link to a folder that does not exist, so the path fails above OUT itself.
        const fs::path out =
            c.what == "in a missing folder" ? dir.path() / "sub" / "OUT" : dir.path() / "OUT";
        // Taken after make has run, so a refusal has to leave exactly the names that make put
        // there, such as "OUT" and "fifo" for the link to a FIFO.
        const std::vector<std::string> before = names_in(dir.path());
        const Status written = write_output_file(out, kBytes, c.existing);
        if (c.error.empty()) {
            EXPECT_TRUE(written.ok()) << c.what << ": " << written.error();
            EXPECT_EQ(contents(out), "new") << c.what;
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT"}) << c.what;
        } else {
            EXPECT_NE(written.error().find(c.error), std::string::npos)
                << c.what << ": " << written.error();
            EXPECT_EQ(written.error().find('\n'), std::string::npos) << c.what;
            EXPECT_EQ(names_in(dir.path()), before) << c.what;
        }
    }
    lanterns::testing::TempDir dir;
    const Status too_long = write_output_file(dir.path() / long_name, kBytes);
    EXPECT_NE(too_long.error().find("File name too long"), std::string::npos) << too_long.error();
}

TEST(OutputFile, ALinkToAFileKeepsTheLinkAndReplacesTheFile) {
    lanterns::testing::TempDir dir;
    put(dir.path() / "real", "old");
    // A relative target is resolved from the link's own folder. Renaming the new file over OUT
    // itself would turn the link into a regular file and leave "old" in real.
    fs::create_symlink("real", dir.path() / "OUT");
    ASSERT_TRUE(write_output_file(dir.path() / "OUT", kBytes).ok());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "OUT"));
    EXPECT_EQ(contents(dir.path() / "real"), "new");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"OUT", "real"}));
}

TEST(OutputFile, AStreamIsWrittenStraightWhereAsked) {
    ASSERT_TRUE(write_output_file("/dev/null", kBytes, Existing::write_streams).ok());
    struct stat status {};
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    // Still a device afterwards: had the bytes gone to a temporary file renamed over the name, a
    // regular file would stand here.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(OutputFile, AWriteThatFailsHalfwayLeavesNoFile) {
    lanterns::testing::TempDir dir;
    // A file size limit makes the write fail once the file has been made,
    // as a full disk would.
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an
    // error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status written = write_output_file(dir.path() / "OUT", std::vector<uint8_t>(300000));
    // The limit holds for the whole process, so it is lifted before the checks, whatever the
    // result was.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(
        written.error().rfind((dir.path() / "OUT").string() + ": could not write it whole", 0), 0u)
        << written.error();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(OutputFile, TwoWritersOfOneNameNeverShareATemporaryFile) {
    lanterns::testing::TempDir dir;
    const fs::path out = dir.path() / "x.mp4";
    Result<OutputFile> first = OutputFile::create(out);
    Result<OutputFile> second = OutputFile::create(out);
    ASSERT_TRUE(first.ok() && second.ok());
    // Both were created while x.mp4 did not exist, so only differing temporary names keep the two
    // streams apart.
    EXPECT_NE(first->writing_path(), second->writing_path());
    std::fputs("first", first->stream());
    std::fputs("second", second->stream());
    ASSERT_TRUE(first->commit().ok());
    // The second finds the name taken while it wrote: the first's file stays,
    // and its own is kept where the line says.
    const Status late = second->commit();
    EXPECT_NE(late.error().find("another program wrote it while this one did"), std::string::npos)
        << late.error();
    EXPECT_NE(late.error().find(second->writing_path().string()), std::string::npos);
    EXPECT_EQ(contents(out), "first");
    // Neither writer loses its bytes: the refused commit leaves the second's file under its
    // temporary name.
    EXPECT_EQ(contents(second->writing_path()), "second");
}

TEST(OutputFile, ATemporaryFileTakenAwayIsNoticedAndNothingIsMade) {
    lanterns::testing::TempDir dir;
    const fs::path out = dir.path() / "OUT";
    Result<OutputFile> output = OutputFile::create(out);
    ASSERT_TRUE(output.ok());
    std::fputs("ours", output->stream());
    fs::remove(output->writing_path());
    // The same name now belongs to a different file. A check that the path merely exists would
    // pass and put someone else's bytes at OUT, so commit has to tell the files themselves apart.
    put(output->writing_path(), "someone else's");
    const Status committed = output->commit();
    EXPECT_NE(committed.error().find("was removed or replaced while it was written"),
              std::string::npos)
        << committed.error();
    EXPECT_FALSE(fs::exists(out));
}

TEST(OutputFile, WhatIsNotCommittedIsRemovedAndSoIsWhatASignalFinds) {
    lanterns::testing::TempDir dir;
    {
        // Goes out of scope without a commit, and that alone has to remove the temporary file,
        // half-written text included.
        Result<OutputFile> dropped = OutputFile::create(dir.path() / "A");
        ASSERT_TRUE(dropped.ok());
        std::fputs("half", dropped->stream());
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
    Result<OutputFile> live = OutputFile::create(dir.path() / "B");
    ASSERT_TRUE(live.ok());
    EXPECT_TRUE(fs::exists(live->writing_path()));
    // Called directly, with no signal raised. It takes no argument, yet has to find the file of
    // live, which is still open; live is destroyed later, when its file is already gone.
    remove_partial_files_now();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace lanterns::files
