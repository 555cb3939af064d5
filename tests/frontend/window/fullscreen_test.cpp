// Fullscreen under a bare X server, as the window tests' own server is (no
// window manager, as in a kiosk or under xinit): F11 makes the window cover
// the screen and lays the picture out for that, a second F11 gives back the
// window as it was, laid out for its own size again.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "frontend/window/window_sink.h"
#include "run/run_builder.h"
#include "window_fixture.h"

namespace lanterns::frontend {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Waits for the window to have `size` (any size when empty) and to show the
// picture filling its 4:3 frame; the size it had.
Size wait_for_layout(const std::string& window, const present::ArgbPicture& expected, Size size,
                     testing::PictureCheck& check) {
    Size seen;
    for (const auto give_up = Clock::now() + 5s; Clock::now() < give_up;) {
        const auto shot = testing::screenshot_window(window);
        if (shot) {
            seen = {shot->width, shot->height};
            if (size == Size{} || seen == size) {
                check = testing::check_screenshot(
                    *shot, expected, testing::four_by_three_in(shot->width, shot->height), 1.25);
                if (check.compared > 0 && check.wrong == 0) return seen;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return seen;
}

TEST(WindowFullscreen, FollowsTheRealWindowWithoutAWindowManager) {
    if (!testing::have_display()) GTEST_SKIP() << "no display: run under an X server";
    const std::string title = "lanterns-test-fullscreen";
    run::RunBuilder run({.programs = {&testing::held_picture_program(false)},
                         .resident_player = false,
                         .report_dos_print = false},
                        nullptr);
    struct Keeper : machine::LatchSink {
        std::mutex mutex;
        machine::LatchedImage latest;
        void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
            std::lock_guard lock(mutex);
            latest = image;
        }
    } keeper;
    auto opened = WindowSink::open(WindowSettings{.title = title});
    ASSERT_TRUE(opened) << opened.error();
    WindowSink& window = **opened;
    run.attach(run::Phase::observes, &keeper);
    run.attach(run::Phase::paces, &window);

    const auto [screen_width, screen_height] = testing::screen_size();
    const Size screen{screen_width, screen_height};
    Size windowed, fullscreen, back;
    testing::PictureCheck windowed_check, fullscreen_check, back_check;
    std::thread tester([&] {
        const auto id = testing::find_window(title, 10s);
        if (!id) return;
        present::ArgbPicture expected;
        std::this_thread::sleep_for(300ms);
        {
            std::lock_guard lock(keeper.mutex);
            present::render_argb(keeper.latest, expected);
        }
        windowed = wait_for_layout(*id, expected, {}, windowed_check);
        testing::press_key_in(*id, "F11");
        fullscreen = wait_for_layout(*id, expected, screen, fullscreen_check);
        testing::press_key_in(*id, "F11");
        back = wait_for_layout(*id, expected, windowed, back_check);
        testing::press_key_in(*id, "space");
    });
    EXPECT_EQ(run.play().exit_code, 0);
    tester.join();
    EXPECT_EQ(fullscreen, screen);
    EXPECT_EQ(back, windowed);
    for (const testing::PictureCheck* check : {&windowed_check, &fullscreen_check, &back_check}) {
        EXPECT_GT(check->compared, 60000u);
        EXPECT_EQ(check->wrong, 0u) << check->first_wrong;
    }
}

}  // namespace
}  // namespace lanterns::frontend
