// `lanterns show` as a person meets it, under the test command's Xvfb: its
// window shows the latched images, F12 writes one, a key ends the show,
// closing the window and Ctrl+C end the run; and what it costs the processor.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "common/picture.h"
#include "present/screen_argb.h"
#include "support/indexed_png.h"
#include "support/test_support.h"
#include "window_fixture.h"

namespace lanterns::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLanterns = std::string(LANTERNS_BIN_DIR) + "/lanterns";

// A folder with both data files: a checked picture and a stroke script of
// frame markers only.
void write_data_files(const TempDir& folder) {
    folder.write("LANTERNS.05H", picture_file_bytes([](int x, int y) {
                     return static_cast<uint8_t>((x / 8 + y / 8) * 17);
                 }));
    folder.write("LANTERNS.04H", std::vector<uint8_t>(324104, 0xFF));
}

// The frames of a dump, newest first.
std::vector<fs::path> frames_newest_first(const fs::path& folder) {
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") frames.push_back(entry.path());
    }
    std::sort(frames.rbegin(), frames.rend());
    return frames;
}

present::ArgbPicture picture_of(const IndexedPng& png) {
    present::ArgbPicture picture{png.width, png.height, {}};
    for (uint8_t index : png.pixels) {
        const auto& rgb = png.palette[index];
        picture.pixels.push_back(0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
    return picture;
}

// The dumped frame that a screenshot of the window shows, if any: one of the
// newest, as the window is at most a refresh or two behind the dump.
std::optional<fs::path> frame_on_screen(const Screenshot& shot, const fs::path& frames) {
    const present::PixelRect rect = four_by_three_in(shot.width, shot.height);
    const std::vector<fs::path> newest = frames_newest_first(frames);
    for (size_t i = 0; i < std::min<size_t>(newest.size(), 20); ++i) {
        const auto png = read_indexed_png(newest[i]);
        if (!png) continue;  // text mode
        const PictureCheck check = check_screenshot(shot, picture_of(*png), rect, 1.25, 1);
        if (check.compared > 60000 && check.wrong == 0) return newest[i];
    }
    return std::nullopt;
}

class ShowWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no display: run under xvfb-run";
        write_data_files(data_);
    }
    TempDir data_, frames_, here_;
};

TEST_F(ShowWindow, ShowsTheLatchedImagesWritesF12AndEndsAtAKey) {
    ChildProcess show(
        kLanterns, {"show", "--data", data_.path().string(), "--frames", frames_.path().string()},
        here_.path());
    const auto window = find_window("^Lanterns$", 15s);
    ASSERT_TRUE(window) << show.error_output();

    // The screen changes at every character: look until a screenshot is
    // caught that is one of the dumped images, scaled. A pause between
    // screenshots spares the X server a storm of connections.
    std::optional<fs::path> shown;
    for (const auto give_up = std::chrono::steady_clock::now() + 15s;
         !shown && std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(20ms)) {
        if (const auto shot = screenshot_window(*window))
            shown = frame_on_screen(*shot, frames_.path());
    }
    ASSERT_TRUE(shown) << "no screenshot matched a latched image";

    ASSERT_TRUE(press_key_in(*window, "F12"));
    std::optional<fs::path> screenshot;
    for (const auto give_up = std::chrono::steady_clock::now() + 5s;
         !screenshot && std::chrono::steady_clock::now() < give_up;
         std::this_thread::sleep_for(50ms)) {
        for (const auto& entry : fs::directory_iterator(here_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("lanterns-") && name.ends_with(".png")) screenshot = entry.path();
        }
    }
    ASSERT_TRUE(screenshot);
    const auto big = read_indexed_png(*screenshot);
    const auto latched =
        read_indexed_png(frames_.path() / screenshot->filename().string().substr(9));
    ASSERT_TRUE(big && latched) << screenshot->string();
    ASSERT_EQ(big->width, 1600);
    ASSERT_EQ(big->height, 1200);
    int wrong = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x)
            wrong += big->pixels[y * 1600 + x] != latched->pixels[y / 6 * 320 + x / 5];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(big->palette, latched->palette);

    ASSERT_TRUE(press_key_in(*window, "space"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(show.wait_for_exit(5s), 0) << show.error_output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_NE(show.error_output().find("screenshot"), std::string::npos) << show.error_output();
}

TEST_F(ShowWindow, ClosingTheWindowEndsWith0AndCtrlCWith130) {
    struct Case {
        const char* name;
        bool headless;
        bool close;
        int exit_code;
    };
    for (const Case& c : {Case{"close", false, true, 0}, Case{"ctrl-c", false, false, 130},
                          Case{"ctrl-c headless", true, false, 130}}) {
        SCOPED_TRACE(c.name);
        TempDir frames;
        std::vector<std::string> arguments{"show", "--data", data_.path().string()};
        // A headless show is over in moments; writing every frame makes it last.
        if (c.headless)
            arguments.insert(arguments.end(), {"--headless", "--frames", frames.path().string()});
        ChildProcess show(kLanterns, arguments, here_.path());
        if (c.headless) {
            for (const auto give_up = std::chrono::steady_clock::now() + 10s;
                 fs::is_empty(frames.path()) && std::chrono::steady_clock::now() < give_up;) {
                std::this_thread::sleep_for(20ms);
            }
        } else {
            const auto window = find_window("^Lanterns$", 15s);
            ASSERT_TRUE(window) << show.error_output();
            // Shown: the window is on the screen, and the run that opened it
            // has its signal handlers.
            bool shown = false;
            for (const auto give_up = std::chrono::steady_clock::now() + 10s;
                 !shown && std::chrono::steady_clock::now() < give_up;) {
                shown = screenshot_window(*window).has_value();
                if (!shown) std::this_thread::sleep_for(20ms);
            }
            ASSERT_TRUE(shown) << show.error_output();
            if (c.close) {
                ASSERT_TRUE(request_close(*window));
            }
        }
        if (!c.close) kill(show.pid(), SIGINT);
        EXPECT_EQ(show.wait_for_exit(3s), c.exit_code) << show.error_output();
        EXPECT_EQ(show.error_output(), "");
    }
}

TEST_F(ShowWindow, PlayingInTheWindowTakesLittleOfTheProcessor) {
    // lenses shows a new picture at every refresh, 70 a second.
    ChildProcess lenses(kLanterns, {"run", "lenses", "--data", data_.path().string()},
                        here_.path());
    const auto window = find_window("^Lanterns: lenses$", 15s);
    ASSERT_TRUE(window) << lenses.error_output();
    std::this_thread::sleep_for(8s);
    ASSERT_TRUE(request_close(*window));
    ASSERT_EQ(lenses.wait_for_exit(3s), 0) << lenses.error_output();
    const double share = lenses.cpu_seconds() / lenses.wall_seconds();
    std::cout << "lanterns run lenses in a window: " << lenses.cpu_seconds()
              << " s of processor in " << lenses.wall_seconds() << " s, " << share * 100
              << "% of one core\n";
    RecordProperty("cpu_percent", std::to_string(share * 100));
    // Well above the usual figure; what it catches is a loop that spins.
    if (LANTERNS_MEASURES_CPU) {
        EXPECT_LT(share, 0.5);
    }
}

}  // namespace
}  // namespace lanterns::testing
