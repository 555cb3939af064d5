// The program `lenses` on the machine: its start with the key checks and the
// failure stops, a key during the scene, and a whole run latched image by
// image.
#include "lenses/lenses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/host.h"
#include "common/picture.h"
#include "lens_test_support.h"
#include "lenses/lens_scene.h"
#include "machine/timing.h"
#include "support/test_support.h"

namespace lanterns::lenses {
namespace {

using testing::FrameOrigins;

// The three blocks: tiled picture, work frame and file buffer, each with the 3
// bytes that rounding its start up to a multiple of 4 may take.
constexpr uint64_t kProgramMemoryBytes = (1228800 + 3) + (65536 + 3) + (318500 + 3);

struct StartCase {
    std::string name;
    bool key_at_start;
    std::optional<size_t> picture_bytes;  // none: no picture file
    uint64_t memory_bytes;
    int exit_code;
    std::string printed;
};

void PrintTo(const StartCase& start, std::ostream* out) {
    *out << start.name;
}

class LensesStartTest : public ::testing::TestWithParam<StartCase> {};

// A key waiting at the start ends the program before the picture file is
// opened and before anything is drawn; the blocks come before that check.
TEST_P(LensesStartTest, EndsOrStopsBeforeDrawing) {
    const StartCase& start = GetParam();
    testing::TempDir dir;
    if (start.picture_bytes) {
        std::vector<uint8_t> bytes = testing::picture_file_bytes(testing::picture_pixel);
        bytes.resize(*start.picture_bytes);
        dir.write(common::kPictureFileName, bytes);
    }
    std::string printed;
    machine::MachineSettings settings = testing::program_settings(dir.path(), &printed);
    settings.memory_pool_bytes = start.memory_bytes;
    if (start.key_at_start) settings.key_press_ticks = {0};
    machine::Machine machine(settings);
    const machine::Dac6 dac_before = machine.vga().dac6();

    EXPECT_EQ(run_lenses(machine), start.exit_code);
    EXPECT_EQ(printed, start.printed);
    if (start.exit_code == 0) {
        EXPECT_EQ(machine.vga().mode(), machine::VideoMode::graphics320x200);
        EXPECT_EQ(machine.vga().dac6(), dac_before);
        const uint8_t* vga = machine.vga().memory();
        EXPECT_EQ(std::count(vga, vga + machine::kScreenBytes, 0), machine::kScreenBytes);
        EXPECT_EQ(machine.keys_waiting(), 1u);
    } else {
        EXPECT_EQ(machine.vga().mode(), machine::VideoMode::text80x25);
    }
}

std::vector<StartCase> start_cases() {
    const std::string no_memory = "Cannot allocate enough memory";
    const std::string no_file = "Cannot open file";
    return {
        {"key_waiting_and_no_picture", true, std::nullopt, kProgramMemoryBytes, 0, ""},
        {"key_waiting_memory_one_byte_short", true, common::kPictureFileBytes,
         kProgramMemoryBytes - 1, 1, no_memory},
        {"no_picture", false, std::nullopt, kProgramMemoryBytes, 1, no_file},
        {"picture_one_byte_short", false, common::kPictureFileBytes - 1, kProgramMemoryBytes, 1,
         no_file},
    };
}

INSTANTIATE_TEST_SUITE_P(Lenses, LensesStartTest, ::testing::ValuesIn(start_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Frame n of the scene reads from these origins.
FrameOrigins origins_of_frame(int n, const PathTable& path) {
    return {(80 + 5 * n) % 640, (400 - 2 * n - 1 + 4 * 480) % 480 + 1,
            n == 0 ? 0 : path[3 * (n - 1) % 512], (52 - n - 1 + 4 * 480) % 480 + 1};
}

// After smear step k, rows 43..158 from column 320 - 2k on hold the colour
// that column 319 - 2k had; the screen shows the window of it.
std::array<uint8_t, machine::kScreenBytes> smeared_screen(
    const std::array<uint8_t, machine::kScreenBytes>& before, int step) {
    std::array<uint8_t, machine::kScreenBytes> after = before;
    const int from_column = 319 - 2 * step;
    for (int row = 43; row <= 158; ++row) {
        for (int column = from_column + 1; column < 320; ++column) {
            const int offset = row * 320 + column;
            if (offset >= 13831 && offset < 13831 + 36664) {
                after[offset] = before[row * 320 + from_column];
            }
        }
    }
    return after;
}

TEST(LensesProgram, LatchesEveryLensFrameThenEverySmearStep) {
    testing::TempDir dir;
    dir.write(common::kPictureFileName, testing::picture_file_bytes(testing::picture_pixel));
    machine::Machine machine(testing::program_settings(dir.path()));
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    ASSERT_EQ(run_lenses(machine), 0);
    machine.finish();

    // Each window copy after the first waits for the next refresh, and the
    // final latch shows the last step: one image per refresh from R(1).
    ASSERT_EQ(sink.images.size(), 777u + 159u);
    for (size_t i = 0; i < sink.images.size(); ++i) {
        ASSERT_EQ(sink.images[i].refresh, i + 1);
        ASSERT_EQ(sink.images[i].dac6, common::kPicturePalette) << i;
    }

    const testing::LensScreens screens;
    const PathTable path = build_path_table();
    int wrong_frames = 0;
    for (int n = 0; n < kLensFrames; ++n) {
        wrong_frames += sink.images[n].pixels != screens.at(origins_of_frame(n, path));
    }
    EXPECT_EQ(wrong_frames, 0);
    const auto last_lens_frame = screens.at({120, 288, 149, 236});
    EXPECT_EQ(sink.images[776].pixels, last_lens_frame);

    int wrong_steps = 0;
    for (int step = 1; step <= 159; ++step) {
        wrong_steps += sink.images[776 + step].pixels != smeared_screen(last_lens_frame, step);
    }
    EXPECT_EQ(wrong_steps, 0);
    const auto& last = sink.images.back().pixels;
    EXPECT_EQ(std::count(last.begin(), last.end(), 64), machine::kScreenBytes);
}

TEST(LensesProgram, KeyDuringTheSceneEndsAfterThatFramesCopy) {
    testing::TempDir dir;
    dir.write(common::kPictureFileName, testing::picture_file_bytes(testing::picture_pixel));
    machine::MachineSettings settings = testing::program_settings(dir.path());
    // Frame n is copied at R(n) and checks the keyboard right after.
    settings.key_press_ticks = {machine::refresh_start_ticks(10)};
    machine::Machine machine(settings);
    testing::RecordingSink sink;
    machine.attach_sink(&sink);
    ASSERT_EQ(run_lenses(machine), 0);
    machine.finish();

    ASSERT_EQ(sink.images.size(), 11u);
    EXPECT_EQ(sink.images.back().pixels,
              testing::LensScreens().at(origins_of_frame(10, build_path_table())));
    EXPECT_EQ(machine.keys_waiting(), 1u);
}

TEST(LensesProgram, RunsFromTheRunner) {
    testing::TempDir dir;
    const std::string data = "run lenses --headless --data " + dir.path().string();
    EXPECT_EQ(testing::run_lanterns(data + " --key-at 0"), 0);
    // A missing file would be taken from the bundled sample; a short one fails.
    dir.write("LANTERNS.05H", {1});
    std::string output;
    EXPECT_EQ(testing::run_lanterns(data, &output), 1);
    EXPECT_NE(output.find("Cannot open file"), std::string::npos) << output;
}

}  // namespace
}  // namespace lanterns::lenses
