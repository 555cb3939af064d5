// The window front end in this process, under the test command's Xvfb: what
// it puts on screen, how it paces, and keys through xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "frontend/frame_dump.h"
#include "frontend/window/window_sink.h"
#include "machine/run_end.h"
#include "present/digest_log.h"
#include "run/run_builder.h"
#include "support/child_process.h"
#include "window_fixture.h"

namespace lanterns::frontend {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The digests of what the window put on screen, keyed by refresh.
struct ShownImages {
    // Taken by note() and by the tests when they read the lists, so the window may report an image
    // from another thread.
    std::mutex mutex;
    std::vector<std::string> lines;  // "refresh sha1", as a present::DigestLog writes them
    std::vector<uint64_t> refreshes;
    void note(const machine::LatchedImage& image) {
        std::string name = frame_file_name(image.refresh);
        std::lock_guard lock(mutex);
        // Cutting the four characters of the extension leaves the refresh as the digest log writes
        // it, so lines from both can be compared as text.
        lines.push_back(name.substr(0, name.size() - 4) + " " + present::image_digest(image));
        refreshes.push_back(image.refresh);
    }
};

class WindowSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so no window is opened without a
        // display.
        if (!testing::have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
    }
};

TEST_F(WindowSinkTest, ShowsLatchedImagesAtTheShowsPace) {
    constexpr int kFrames = 140;  // two seconds at 70.086 Hz
    // The same frames are first played on a machine without a window; its digests are the
    // reference for what the window may show.
    present::DigestLog headless;
    {
        machine::Machine machine(
            machine::MachineSettings{.start_mode = machine::VideoMode::graphics320x200});
        machine.attach_sink(&headless);
        testing::play_changing_frames(machine, kFrames);
    }
    ShownImages shown;
    WindowSettings settings{.title = "lanterns-test-pace"};
    // The callback holds a reference to shown, which is declared before the window and so outlives
    // it.
    settings.on_shown = [&shown](const machine::LatchedImage& image) { shown.note(image); };
    machine::Machine machine(
        machine::MachineSettings{.start_mode = machine::VideoMode::graphics320x200});
    auto opened = WindowSink::open(settings);
    ASSERT_TRUE(opened) << opened.error();
    WindowSink& window = **opened;
    machine.attach_sink(&window);
    // Read after the headless run and the opening of the window, so that neither counts towards
    // the cost of pacing.
    const double cpu_before = testing::process_cpu_seconds();
    const auto start = Clock::now();
    testing::play_changing_frames(machine, kFrames);
    const double wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu_seconds = testing::process_cpu_seconds() - cpu_before;

    // The first latch anchors the wall clock; the rest follow 70.086 Hz.
    const double expected_seconds = static_cast<double>(machine.latched_refreshes() - 1) / 70.086;
    // With 71 latches, 70 periods follow the first, so the run must last at least 70 / 70.086 -
    // 0.02, about 0.98 s.
    EXPECT_GT(wall_seconds, expected_seconds - 0.02);
    // A busy machine may hold the run back (the pacer then starts its wall
    // clock again); only a pacer that sleeps far too long fails here.
    EXPECT_LT(wall_seconds, expected_seconds * 2.0);
    if (LANTERNS_MEASURES_CPU) {
        EXPECT_LT(cpu_seconds, wall_seconds * 0.5) << "the pacing must sleep, not spin";
    }
    std::lock_guard lock(shown.mutex);
    // This pacing may leave images out, so over half of them is enough; each one shown must still
    // match a latched image in both refresh and digest.
    EXPECT_GT(shown.lines.size(), kFrames / 2);
    const std::set<std::string> latched(headless.lines().begin(), headless.lines().end());
    for (const std::string& line : shown.lines) EXPECT_TRUE(latched.contains(line)) << line;
}

TEST_F(WindowSinkTest, DisplayPacingPresentsEveryLatchedImageOnce) {
    ShownImages shown;
    WindowSettings settings{.title = "lanterns-test-display",
                            .pacing = present::Pacing::display_refresh};
    settings.on_shown = [&shown](const machine::LatchedImage& image) { shown.note(image); };
    machine::Machine machine(
        machine::MachineSettings{.start_mode = machine::VideoMode::graphics320x200});
    auto opened = WindowSink::open(settings);
    ASSERT_TRUE(opened) << opened.error();
    WindowSink& window = **opened;
    machine.attach_sink(&window);
    testing::play_changing_frames(machine, 40);
    // Refreshes count from 1, so three latches must give exactly 1, 2, 3. Comparing whole lists
    // catches an image that is missing, repeated or out of order.
    std::vector<uint64_t> every_latch(machine.latched_refreshes());
    std::iota(every_latch.begin(), every_latch.end(), 1);
    std::lock_guard lock(shown.mutex);
    EXPECT_EQ(shown.refreshes, every_latch);
}

struct PictureCase {
    const char* name;
    present::Scaling scaling;
    const char* renderer;  // SDL_RENDER_DRIVER, or empty for the window's own choice
    bool text_mode;
};

TEST_F(WindowSinkTest, ScreenshotIsTheLatchedPictureScaledAndAKeyEndsIt) {
    const PictureCase cases[] = {
        {"sharp", present::Scaling::sharp, "", false},
        {"integer", present::Scaling::integer, "", false},
        {"text-integer", present::Scaling::integer, "", true},
        {"sharp-opengl", present::Scaling::sharp, "opengl", false},
        {"integer-opengl", present::Scaling::integer, "opengl", false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window opens, because SDL reads the variable when it creates a renderer;
        // the 1 lets each case replace the value of the one before.
        setenv("SDL_RENDER_DRIVER", c.renderer, 1);
        const std::string title = std::string("lanterns-test-picture-") + c.name;
        run::RunBuilder run({.programs = {&testing::held_picture_program(c.text_mode)},
                             .resident_player = false,
                             .report_dos_print = false},
                            nullptr);
        machine::LatchedImage latest;
        // A local struct cannot use the test's local variables directly, so it gets pointers to
        // them, which must be set before the run starts to latch.
        struct Keeper : machine::LatchSink {
            machine::LatchedImage* latest;
            std::mutex* mutex;
            void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
                std::lock_guard lock(*mutex);
                *latest = image;
            }
        } keeper;
        std::mutex latest_mutex;
        keeper.latest = &latest;
        keeper.mutex = &latest_mutex;
        auto opened = WindowSink::open(WindowSettings{.title = title, .scaling = c.scaling});
        ASSERT_TRUE(opened) << opened.error();
        WindowSink& window = **opened;
        run.attach(run::Phase::observes, &keeper);
        run.attach(run::Phase::paces, &window);

        testing::PictureCheck best;
        bool key_sent = false;
        // play() keeps this thread busy until the program ends, so a second thread looks at the
        // window and presses the key. If it finds no window it returns with best empty and
        // key_sent false, which fails the checks below, and the program ends at its own time
        // limit.
        std::thread tester([&] {
            const auto id = testing::find_window(title, 10s);
            if (!id) return;
            // An early screenshot may come before the picture is up, so the check is repeated for
            // up to 5 s; best keeps the latest result for the failure message.
            for (const auto give_up = Clock::now() + 5s; Clock::now() < give_up;) {
                const auto shot = testing::screenshot_window(*id);
                if (!shot) {
                    std::this_thread::sleep_for(20ms);
                    continue;
                }
                present::ArgbPicture expected;
                {
                    // The machine's thread may be replacing the image meanwhile. Taking it after
                    // the screenshot does no harm, as the program holds its picture still.
                    std::lock_guard lock(latest_mutex);
                    present::render_argb(latest, expected);
                }
                // Integer scaling's choice of multiples is the layout's own
                // (tested on its own); sharp scaling fills the 4:3 frame.
                const present::PixelRect rect =
                    c.scaling == present::Scaling::integer
                        ? layout_screen(shot->width, shot->height, expected.width, expected.height,
                                        c.scaling)
                              .picture
                        : testing::four_by_three_in(shot->width, shot->height);
                // Whole multiples put the borders between picture pixels on window pixel borders,
                // so every pixel can be compared. Filling the 4:3 frame may need a fractional
                // scale, so there the pixels near a border are left out.
                const double margin = c.scaling == present::Scaling::integer ? 0 : 1.25;
                best = testing::check_screenshot(*shot, expected, rect, margin);
                // No wrong pixels alone would also pass a check that compared nothing.
                if (best.compared > 0 && best.wrong == 0) break;
                std::this_thread::sleep_for(100ms);
            }
            // Sent even when no screenshot matched, so that a failed case ends here and does not
            // wait for the program's time limit.
            key_sent = testing::press_key_in(*id, "space");
        });
        const auto start = Clock::now();
        EXPECT_EQ(run.play().exit_code, 0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The tester writes best and key_sent without a lock, so they may be read only after the
        // join.
        tester.join();
        // One compared pixel for each of the 320 x 200 picture pixels makes 64000, just above this
        // limit.
        EXPECT_GT(best.compared, 60000u);  // about one pixel inside each picture pixel at least
        EXPECT_EQ(best.wrong, 0u) << best.first_wrong;
        EXPECT_TRUE(key_sent);
        // Without a key the program holds on until 30 virtual seconds, which the window paces by
        // the wall clock, so an end before 15 s means that the key arrived.
        EXPECT_LT(seconds, 15) << "the key in the window did not reach the machine";
        // The program leaves the key in the queue, so it can still be counted after the run.
        EXPECT_GE(run.machine().keys_waiting(), 1u);
    }
    unsetenv("SDL_RENDER_DRIVER");
}

}  // namespace
}  // namespace lanterns::frontend
