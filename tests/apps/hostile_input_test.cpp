// What a person who tries to break the runner and the tools gets: one line
// naming the culprit and the exit code the usage promises, at once; never an
// abort, a hang, or a file put where something else was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/jpeg_writer.h"
#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The commands start in temporary folders, so the data is named from LANTERNS_BIN_DIR and not
// relative to the folder a command runs in.
const std::string kSample = std::string(LANTERNS_BIN_DIR) + "/data";

struct Case {
    std::string arguments;
    int exit_code;
    std::string says;  // a part of the one line of a failure, or of the output
};

// Runs the commands in order in one folder, so a file that one case leaves is there for the next.
// The checks are EXPECTs: a case that fails is reported and the rest still run.
void expect_cases(const fs::path& folder, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(testing::run_lanterns_in(folder, c.arguments, &output), c.exit_code)
            << c.arguments << "\n"
            << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << ": " << output;
        // A success may print several lines, as a usage text does; the rule of one line is for
        // failures.
        if (c.exit_code == 0) continue;
        // Counting newlines also catches a message that lacks its final one: that counts 0 and
        // fails just as two lines do.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1)
            << c.arguments << ": " << output;
    }
}

// Each test gets a new folder holding four awkward names: a FIFO, a link to nothing, a link to
// itself and a plain folder. A test may add files beside them without disturbing another test.
class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opening a FIFO waits for the other end, so a tool that opened this path before looking
        // at its type would hang.
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        // Nothing named "gone" is made, so the link itself exists while following it finds no
        // file.
        fs::create_symlink(dir_.path() / "gone", dangling_);
        // The link's target is its own path, so resolving it fails with ELOOP, whose text begins
        // "Too many levels".
        fs::create_symlink(loop_, loop_);
        fs::create_directory(folder_);
    }
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    testing::TempDir dir_;
    // This and the next three are just paths; SetUp puts something at each of them.
    const fs::path fifo_ = dir_.path() / "fifo";
    const fs::path dangling_ = dir_.path() / "dangling";
    const fs::path loop_ = dir_.path() / "loop.mp4";
    const fs::path folder_ = dir_.path() / "folder";
};

// An option can take its value after an equals sign, but a switch given one is refused with exit
// 2. Help asked of a subcommand is a success, while an unknown option there is answered with what
// that subcommand expects.
TEST_F(HostileInput, OptionsAreReadAsWritten) {
    expect_cases(dir_.path(),
                 {
                     {"run lenses --headless=yes", 2, "--headless takes no value"},
                     {"run lenses --headless --data=" + kSample + " --key-at=0", 0, ""},
                     {"script check --help", 0, "usage: lanterns script check FILE"},
                     {"script check --bogus", 2, "expected: lanterns script check"},
                 });
}

// The two exit codes differ by cause. A path that is no regular file is refused with 2; a regular
// file that is read and found to have the wrong size gives 1.
TEST_F(HostileInput, InputsThatAreNotFilesAreRefusedAtOnce) {
    const std::string run = "run opening --headless --music ";
    const fs::path big = dir_.path() / "big";
    // The file must exist before it can be resized. It grows from 0 bytes to 324105, one more than
    // the 324104 a script has, so the smallest possible excess must be noticed and reported as "1
    // too many".
    fs::resize_file(dir_.write("big", {}), 324105);
    expect_cases(dir_.path(),
                 {
                     {run + fifo_.string(), 2, fifo_.string() + ": a FIFO, not a regular file"},
                     {run + "/dev/zero", 2, "/dev/zero: a character device, not a regular file"},
                     {run + folder_.string(), 2, folder_.string() + ": is a folder"},
                     {run + dangling_.string(), 2,
                      dangling_.string() + ": missing (a symbolic link to nothing)"},
                     {"script check " + fifo_.string(), 2, ": a FIFO, not a regular file"},
                     {"script check /dev/urandom", 2, "a character device, not a regular file"},
                     {"script check " + big.string(), 1,
                      "invalid: 324105 bytes; a stroke script has exactly 324104 (1 too many)"},
                 });
}

// A bad output path given on the command line is refused with exit 2. When the path given is good
// and an image's own name inside it is taken by a FIFO, the run fails with exit 1.
TEST_F(HostileInput, OutputsReplaceOnlyRegularFiles) {
    const std::string record = "run lenses --data " + kSample + " --record ";
    // The name has 304 characters, 300 and the ending, where Linux file systems commonly allow 255
    // bytes, so the system refuses it with ENAMETOOLONG.
    const std::string long_name = (dir_.path() / (std::string(300, 'x') + ".mp4")).string();
    // Gives the FIFO a name ending in .mp4. The expected message speaks of a FIFO, so the check
    // has to look through the link and not stop at the link itself.
    fs::create_symlink(fifo_, dir_.path() / "fifo.mp4");
    const fs::path frames = dir_.path() / "frames";
    fs::create_directory(frames);
    // Takes the name of the dump's first image before the run starts.
    ASSERT_EQ(::mkfifo((frames / "000001.png").c_str(), 0600), 0);
    // The screenshot's name is relative to the folder the command runs in, which is why this FIFO
    // lies in the test's folder and the message has "./" before it.
    ASSERT_EQ(::mkfifo((dir_.path() / "lanterns-000001.png").c_str(), 0600), 0);
    expect_cases(
        dir_.path(),
        {
            {record + (dir_.path() / "fifo.mp4").string(), 2,
             "fifo.mp4: a FIFO, not a regular file; not replaced"},
            {record + loop_.string(), 2, "loop.mp4: cannot follow the link (Too many levels"},
            {record + long_name, 2, "cannot write there (File name too long)"},
            // Names the run makes itself: the run stops at that image.
            {"run lenses --headless --key-at 1 --data " + kSample + " --frames " + frames.string(),
             1, "frame dump: " + (frames / "000001.png").string() + ": a FIFO, not a regular file"},
            {"run lenses --headless --key-at 1 --data " + kSample + " --screenshot-at 0", 1,
             "screenshot failed: ./lanterns-000001.png: a FIFO, not a regular file"},
            {"run lenses --headless --data " + kSample + " --frames " + fifo_.string(), 2,
             "--frames " + fifo_.string() + ": a FIFO, not a folder"},
        });
    struct stat status {};
    // lstat looks at the entry itself without opening it or following a link, so it neither waits
    // on the FIFO nor mistakes a link put in its place for it.
    ASSERT_EQ(::lstat((frames / "000001.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // One entry means the FIFO alone: the run left no temporary file and went on to no second
    // image.
    EXPECT_EQ(std::distance(fs::directory_iterator(frames), fs::directory_iterator()), 1);
}

// Stream buffer iterators take the bytes raw, white space included. A file that cannot be opened
// gives an empty vector and no error, so a comparison means something only if the file was there
// for the first reading.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Reaches the same file by equal names, a path with dots, symbolic links, a hard link, a linked
// folder and a numbered sequence. Each must be refused with exit 2 before the output is opened for
// writing, since that could empty the input.
TEST_F(HostileInput, AToolNeverWritesOverItsOwnInput) {
    std::vector<uint8_t> grey(32 * 24 * 3);
    // The cast keeps the low eight bits, so the values wrap: at i = 37 the product 259 becomes 3.
    // The picture therefore varies instead of being flat.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 7);
    const fs::path photo = dir_.write("photo.jpg", testing::encode_jpeg(32, 24, 3, grey, 90));
    const fs::path picture = dir_.path() / "pic.05h";
    fs::copy_file(kSample + "/LANTERNS.05H", picture);
    for (const char* frame : {"frame001.jpg", "frame002.jpg"})
        fs::copy_file(photo, dir_.path() / frame);
    // A relative target is resolved from the link's own folder, so these two lead to the files
    // beside them.
    fs::create_symlink("photo.jpg", dir_.path() / "link.jpg");
    fs::create_symlink("pic.05h", dir_.path() / "link.05h");
    // A hard link has no target to follow; comparing paths, even resolved ones, cannot show that
    // both names are one file.
    fs::create_hard_link(photo, dir_.path() / "hard.jpg");
    // "here" leads back to its own folder, so here/photo.jpg is photo.jpg although its last part
    // is no link.
    fs::create_directory_symlink(".", dir_.path() / "here");
    const std::vector<fs::path> inputs = {photo, picture, dir_.path() / "frame002.jpg"};
    std::vector<std::vector<uint8_t>> before;
    // Taken before the first command, as the state that the files must still have after all the
    // refusals.
    for (const fs::path& input : inputs) before.push_back(read_bytes(input));
    // In the messages the output comes before this text and the input after it: "photo.jpg: is the
    // input link.jpg" comes from making photo.jpg out of link.jpg.
    const std::string is = ": is the input ";
    expect_cases(dir_.path(),
                 {
                     {"script make photo.jpg photo.jpg", 2,
                      "photo.jpg" + is + "photo.jpg (the same name); it is left as it is"},
                     {"script make --fit photo.jpg ./folder/../photo.jpg", 2,
                      "./folder/../photo.jpg" + is + "photo.jpg (the same name)"},
                     {"script make link.jpg photo.jpg", 2,
                      "photo.jpg" + is + "link.jpg (by another name or through a link)"},
                     {"script make photo.jpg here/photo.jpg", 2, "through a link"},
                     {"script make photo.jpg hard.jpg", 2,
                      "hard.jpg" + is + "photo.jpg (the same file under another name)"},
                     {"script make --length 1 frame%03d.jpg frame002.jpg", 2,
                      "frame002.jpg" + is + "frame002.jpg"},
                     {"script make frame%03d.jpg here/frame001.jpg", 2,
                      "here/frame001.jpg" + is + "frame001.jpg"},
                     {"picture photo.jpg photo.jpg", 2, "photo.jpg" + is + "photo.jpg"},
                     {"picture --fit --no-diffusion photo.jpg hard.jpg", 2,
                      "(the same file under another name)"},
                     {"picture --to-png pic.05h link.05h", 2,
                      "link.05h" + is + "pic.05h (by another name or through a link)"},
                     {"picture --to-png link.05h pic.05h", 2, "pic.05h" + is + "link.05h"},
                 });
    // The exit code alone would not show that an input survived: a tool could empty the file first
    // and refuse afterwards.
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(read_bytes(inputs[i]), before[i]) << inputs[i];
    // A name that only looks like the sequence's is written as any other.
    expect_cases(dir_.path(),
                 {{"script make --length 1 frame%03d.jpg frame01.jpg", 0, "frame01.jpg"}});
}

TEST_F(HostileInput, AToolsOutputThatIsNoFileIsRefusedAtOnce) {
    // A FIFO that nothing reads would otherwise hold the tool for ever.
    std::vector<uint8_t> grey(16 * 16 * 3, 128);
    // The inputs are real pictures, so a refusal can come from the output path and not from what
    // is read.
    dir_.write("photo.jpg", testing::encode_jpeg(16, 16, 3, grey, 90));
    fs::copy_file(kSample + "/LANTERNS.05H", dir_.path() / "pic.05h");
    const std::string not_replaced = ", not a regular file; not replaced";
    expect_cases(
        dir_.path(),
        {
            {"script make photo.jpg fifo", 2, "fifo: a FIFO" + not_replaced},
            {"script make photo.jpg /dev/null", 2, "/dev/null: a character device" + not_replaced},
            {"script make photo.jpg folder", 2, "folder: is a folder"},
            {"picture photo.jpg fifo", 2, "fifo: a FIFO" + not_replaced},
            {"picture --to-png pic.05h fifo", 2, "fifo: a FIFO" + not_replaced},
            {"picture photo.jpg /dev/null", 2, "a character device" + not_replaced},
            {"picture --to-png pic.05h folder", 2, "folder: is a folder"},
        });
}

// For each signal the test waits for a sign that work has begun, sends the signal, then expects
// the shell's code for it, 128 plus the number: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
TEST(ToolSignals, ASignalMidWayLeavesNothingPartial) {
    // A photograph's size, so that the picture maker is still at work when
    // the signal comes.
    const testing::TempDir images;
    // Kept in a folder of its own, so that the output folder starts empty and whatever appears
    // there was made by the tool.
    const fs::path photograph = images.write("photograph.jpg", testing::photograph_sized_jpeg());
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        testing::TempDir dir;
        testing::ChildProcess picture(std::string(LANTERNS_BIN_DIR) + "/lanterns",
                                      {"picture", photograph.string(), "OUT.05H"}, dir.path());
        // OUT's temporary file is made before the work begins.
        for (const auto give_up = std::chrono::steady_clock::now() + 10s;
             fs::is_empty(dir.path()) && std::chrono::steady_clock::now() < give_up;)
            std::this_thread::sleep_for(5ms);
        // The loop also ends when its ten seconds are over; this tells that apart from the file
        // appearing, so no signal is sent to a tool that showed no sign of work.
        ASSERT_FALSE(fs::is_empty(dir.path()));
        ::kill(picture.pid(), signal_number);
        // A tool that finished before the signal would exit with another code and fail here, so a
        // pass means it was interrupted.
        EXPECT_EQ(picture.wait_for_exit(10s), 128 + signal_number);
        // Neither the temporary file nor OUT.05H may remain.
        EXPECT_TRUE(fs::is_empty(dir.path())) << signal_number;
    }
}

TEST(RunSignals, ASignalBeforeTheFirstRefreshEndsTheRunAtOnce) {
    // The run waits to open a FIFO that nothing reads yet, as `echo > FIFO`
    // would: a signal then has no refresh to be seen at.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        testing::TempDir dir;
        ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
        testing::ChildProcess run(
            std::string(LANTERNS_BIN_DIR) + "/lanterns",
            {"run", "lenses", "--headless", "--data", kSample, "--digests", "fifo"}, dir.path());
        // The signal must arrive while the child is held inside the open; sent sooner, it would
        // test the program's start instead.
        ASSERT_TRUE(run.wait_for_blocking_call(SYS_openat, 10s)) << run.error_output();
        ::kill(run.pid(), signal_number);
        EXPECT_EQ(run.wait_for_exit(10s), 128 + signal_number) << run.error_output();
        // The one entry is the FIFO made above.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(NoDisplay, AWindowRunFailsAtOnceUnlessTheUserChoseADriver) {
    const std::string bin = std::string(LANTERNS_BIN_DIR) + "/";
    // SDL's video start loads D-Bus, which keeps memory at exit that the
    // sanitizer build's leak check cannot tell from ours (as in the window
    // tests); the leak check of every other run still holds.
    const std::string bare =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 ";
    // Begins after the program's name and ends with the newline, because these outputs are
    // compared whole and not searched for a part.
    const std::string says =
        ": no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--headless plays without a window\n";
    struct Command {
        std::string command;
        int exit_code;
        std::string output;  // all of it
    };
    const Command cases[] = {
        {bare + bin + "lanterns show", 1, "lanterns" + says},
        {bare + bin + "lanterns run lenses --key-at 0", 1, "lanterns" + says},
        {bare + bin + "opening", 1, "lanterns" + says},
        // A display that cannot be reached is no better, nor is a Wayland one
        // whose socket is not there (the Wayland library would say so itself).
        {"env -u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR ASAN_OPTIONS=detect_leaks=0 "
         "WAYLAND_DISPLAY=nowhere-7 " +
             bin + "lanterns run lenses --key-at 0",
         1,
         "lanterns: no display to open a window on (the Wayland display nowhere-7 cannot be "
         "reached: XDG_RUNTIME_DIR is not set); --headless plays without a window\n"},
        {"env -u DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 XDG_RUNTIME_DIR=/tmp "
         "WAYLAND_DISPLAY=nowhere-7 " +
             bin + "lanterns run lenses --key-at 0",
         1,
         "lanterns: no display to open a window on (the Wayland display nowhere-7 cannot be "
         "reached); --headless plays without a window\n"},
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 DISPLAY=:31999 " +
             bin + "lanterns run lenses --key-at 0",
         1,
         "lanterns: no display to open a window on (the X display :31999 cannot be reached); "
         "--headless plays without a window\n"},
    };
    for (const Command& c : cases) {
        std::string output;
        // Standard error is joined to the output, so a stray line from a library on either stream
        // breaks the exact comparison below.
        EXPECT_EQ(testing::run_command(c.command + " 2>&1", &output), c.exit_code) << c.command;
        EXPECT_EQ(output, c.output) << c.command;
    }
    // A driver the user names is kept, even one that shows nothing.
    std::string output;
    // The display variables are still unset here, so exit 0 shows that naming a driver is enough
    // to pass the display check. The assignments can follow the prefix because env takes more of
    // them until the command's name.
    EXPECT_EQ(testing::run_command(bare + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + bin +
                                       "lanterns run lenses --key-at 0 --data " + kSample + " 2>&1",
                                   &output),
              0)
        << output;
}

}  // namespace
}  // namespace lanterns::apps
