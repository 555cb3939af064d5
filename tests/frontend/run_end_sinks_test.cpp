// The small sinks every run has: Ctrl+C, SIGTERM and SIGHUP end it, and a screenshot
// taken at a set virtual time.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "frontend/interrupt_sink.h"
#include "frontend/screenshot.h"
#include "machine/machine.h"
#include "machine/run_end.h"
#include "support/indexed_png.h"
#include "support/test_support.h"

namespace lanterns::frontend {
namespace {

// Frames of one colour each, the colour index the frame's number, forever;
// `each_frame` runs before each copy.
template <typename EachFrame>
void endless_frames(machine::Machine& machine, EachFrame each_frame) {
    std::vector<uint8_t> frame(machine::kScreenBytes);
    for (int n = 0;; ++n) {
        each_frame(n);
        std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(n));
        for (int x = 0; x < 320; x += 2) frame[x] = static_cast<uint8_t>(255 - n);
        machine.present_to_vga(frame, 0, machine::kScreenBytes);
    }
}

TEST(InterruptSink, EachSignalStopsTheRunAtTheNextLatchWith128PlusItsNumber) {
    for (const auto& [signal_number, exit_code] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        machine::Machine machine(testing::program_settings("."));
        InterruptSink interrupt;
        machine.attach_sink(&interrupt);
        int stopped_with = -1;
        try {
            endless_frames(machine, [signal_number = signal_number](int n) {
                if (n == 10) std::raise(signal_number);
            });
        } catch (const machine::RunStopped& stopped) {
            stopped_with = stopped.exit_code;
        }
        EXPECT_EQ(stopped_with, exit_code) << signal_number;
        // Raised before frame 10's copy, which first waits for R(10): the
        // latch there is the one that stops.
        EXPECT_EQ(machine.latched_refreshes(), 10u) << signal_number;
    }
}

TEST(ScreenshotSink, WritesTheFirstImageAtItsTimeFiveBySixPerPixel) {
    testing::TempDir folder;
    machine::Machine machine(testing::program_settings(folder.path()));
    // 0.5 s is tick 12587500; R(35) = 12572000 is before it, R(36) after.
    ScreenshotSink screenshot(machine::kDotClockHz / 2, folder.path());
    testing::RecordingSink recording;
    machine.attach_sink(&recording);
    machine.attach_sink(&screenshot);
    try {
        endless_frames(machine, [&](int n) {
            if (n == 50) machine.request_stop(0);
        });
    } catch (const machine::RunStopped&) {
    }
    ASSERT_TRUE(screenshot.taken());
    EXPECT_TRUE(screenshot.failure()) << screenshot.failure().error();
    const auto png = testing::read_indexed_png(folder.path() / "lanterns-000036.png");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 1600);
    ASSERT_EQ(png->height, 1200);
    const machine::LatchedImage& latched = recording.images.at(35);
    ASSERT_EQ(latched.refresh, 36u);
    int wrong = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            wrong += png->pixels[y * 1600 + x] != latched.pixels[(y / 6) * 320 + x / 5];
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(png->palette.at(7)[1], machine::dac6_to_rgb8(latched.dac6[7 * 3 + 1]));

    // Text mode: its render, enlarged to the same 1600x1200 (an RGB PNG).
    machine::LatchedImage text;
    text.refresh = 7;
    ASSERT_TRUE(write_screenshot(folder.path(), text));
    std::ifstream file(folder.path() / "lanterns-000007.png", std::ios::binary);
    std::vector<unsigned char> header(26);
    file.read(reinterpret_cast<char*>(header.data()), 26);
    auto be32 = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    EXPECT_EQ(be32(16), 1600);
    EXPECT_EQ(be32(20), 1200);
    EXPECT_EQ(header[25], 2);  // colour type RGB
}

}  // namespace
}  // namespace lanterns::frontend
