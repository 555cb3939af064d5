// The program `strokes` as a whole: start-up, the two passes, the ending.
#include <gtest/gtest.h>

#include "strokes/frame_step.h"
#include "strokes/strokes.h"
#include "strokes_fixture.h"

namespace lanterns::strokes {
namespace {

using namespace testing;
using machine::VideoMode;

constexpr size_t kPlainFrames = 4 + kEndingFrameSteps;

int at(const machine::LatchedImage& frame, int row, int column) {
    return frame.pixels[row * 320 + column];
}

TEST(StrokesProgram, StartUpFailuresStopWithTheirMessage) {
    const Bytes short_file(kScriptFileBytes - 1, 0);
    const Bytes long_file(kScriptFileBytes + 1, 0);
    const Bytes good_file = plain_script_file();
    const struct {
        const char* name;
        RunOptions options;
        const char* message;
    } cases[] = {
        {"missing file", {}, "Cannot open file"},
        {"one byte short", {.file = &short_file}, "Cannot open file"},
        {"one byte long", {.file = &long_file}, "Cannot open file"},
        {"read-only file", {.file = &good_file, .read_only = true}, "Cannot open file"},
        {"no room for the output buffer",
         {.file = &good_file, .memory_pool_bytes = kScriptBufferBytes + 2 * 65536 - 1},
         "Cannot allocate enough memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_strokes_with(c.options);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.printed, c.message);
        EXPECT_EQ(run.mode, VideoMode::text80x25);
        EXPECT_EQ(run.top_text_row, c.message);
    }
}

TEST(StrokesProgram, KeyAtTheStartEndsBeforeTheFileIsOpened) {
    const ProgramRun run = run_strokes_with({.key_press_ticks = {0}});  // and no file at all
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.mode, VideoMode::graphics320x200);
    EXPECT_EQ(run.keys_waiting, 1u);
    const machine::LatchedImage& last = run.frames.back();
    EXPECT_EQ(std::count(last.pixels.begin(), last.pixels.end(), 0), machine::kScreenBytes);
    EXPECT_NE(run.dac6, machine::Dac6(stroke_palette()));
}

TEST(StrokesProgram, PlaysBothPassesAndTwentyEndingStepsUnderTheStrokePalette) {
    const Bytes file = plain_script_file();
    const ProgramRun run = run_strokes_with({.file = &file});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.mode, VideoMode::graphics320x200);
    EXPECT_EQ(run.frames.size(), kPlainFrames);
    EXPECT_EQ(run.dac6, machine::Dac6(stroke_palette()));
}

// A key seen at any poll of the ending ends the program there: the poll of
// frame step k happens at the start of refresh k, so a key just after it is
// seen by step k + 1.
TEST(StrokesProgram, EveryEndingStepPollsTheKeyboard) {
    const Bytes file = plain_script_file();
    const struct {
        uint64_t key_after_step;
        size_t frames;
    } cases[] = {{3, 5},
                 {4, 6},
                 {12, 14},
                 {kPlainFrames - 2, kPlainFrames},
                 {kPlainFrames - 1, kPlainFrames}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key_after_step);
        const ProgramRun run = run_strokes_with(
            {.file = &file, .key_press_ticks = {refresh_start(c.key_after_step) + 1}});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.frames.size(), c.frames);
        EXPECT_EQ(run.mode, VideoMode::graphics320x200);
        EXPECT_EQ(run.keys_waiting, 1u);
    }
}

// The first pass leaves a point in the canvas after its last marker; the
// second pass starts with a marker, whose frame step blurs that point.
TEST(StrokesProgram, SecondPassStartsOnTheCanvasTheFirstLeft) {
    const Bytes point = record_bytes({.offset = 100 * 320 + 100,
                                      .count = 1,
                                      .fraction_limit = 255,
                                      .start_colour = 64,
                                      .direction = 1});
    const Bytes file = script_file(marker_bytes(), marker_bytes(), concat({marker_bytes(), point}));
    const ProgramRun run = run_strokes_with({.file = &file});
    ASSERT_EQ(run.frames.size(), kPlainFrames);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(std::count(run.frames[frame].pixels.begin(), run.frames[frame].pixels.end(), 0),
                  machine::kScreenBytes);
    }
    const machine::LatchedImage& blurred = run.frames[3];
    EXPECT_EQ(at(blurred, 98, 99), 8);
    EXPECT_EQ(at(blurred, 100, 101), 8);
    EXPECT_EQ(at(blurred, 99, 100), 0);
    EXPECT_EQ(std::count(blurred.pixels.begin(), blurred.pixels.end(), 8), 8);
}

// The whole canvas painted 255 before the marker of the second pass's stretch,
// which both passes play: the glow fills the window twice and fades, and
// nothing outside the window is ever lit.
TEST(StrokesProgram, ScreenOutsideTheEffectWindowStaysBlack) {
    Bytes head;
    for (uint32_t offset = 0; offset < kCanvasBytes; offset += 256) {
        head = concat({head, record_bytes({.offset = static_cast<uint16_t>(offset),
                                           .count = 0,
                                           .fraction_limit = 255,
                                           .start_colour = 255,
                                           .direction = 1})});
    }
    const Bytes file = script_file(marker_bytes(), concat({head, marker_bytes()}), marker_bytes());
    const ProgramRun run = run_strokes_with({.file = &file});
    ASSERT_EQ(run.frames.size(), kPlainFrames);
    for (const int frame : {1, 3}) {
        EXPECT_EQ(at(run.frames[frame], 5, 66), 255);
        EXPECT_EQ(at(run.frames[frame], 194, 248), 255);
    }
    for (size_t frame = 0; frame < run.frames.size(); ++frame) {
        for (int row = 0; row < 200; ++row) {
            for (int column = 0; column < 320; ++column) {
                if (row >= 5 && row <= 194 && column >= 66 && column <= 248) continue;
                ASSERT_EQ(at(run.frames[frame], row, column), 0)
                    << frame << ": " << row << "," << column;
            }
        }
    }
    // Far from the edges, each of the 20 ending steps takes 5 levels off.
    EXPECT_EQ(at(run.frames.back(), 100, 157), 255 - 5 * kEndingFrameSteps);
}

// A file of 0x01 bytes behind one marker: every item is a one-pixel stroke.
// The first pass walks them 2 bytes out of step, so its last record would
// need 2 bytes past the end of the file; the second pass oversteps its end
// offset by 6 bytes. Both end there, and the program plays on to its end.
TEST(StrokesProgram, ScriptThatMissesItsEndOffsetsStillPlaysToTheEnd) {
    Bytes file(kScriptFileBytes, 0x01);
    file[0] = 0xFF;
    file[1] = 0xFF;
    const ProgramRun run = run_strokes_with({.file = &file});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.frames.size(), 1u + kEndingFrameSteps);
}

}  // namespace
}  // namespace lanterns::strokes
