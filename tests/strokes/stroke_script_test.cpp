// Drawing strokes and walking the items of a pass.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "strokes/stroke_script.h"
#include "strokes_fixture.h"

namespace lanterns::strokes {
namespace {

using testing::Bytes;
using testing::concat;
using testing::marker_bytes;
using testing::record_bytes;

constexpr uint8_t kUntouched = 0xEE;
constexpr uint16_t kMiddle = 100 * 320 + 100;

struct Pixel {
    uint32_t offset;
    uint8_t colour;
};

struct DrawCase {
    const char* name;
    std::vector<StrokeRecord> records;
    std::vector<Pixel> expected;  // every other canvas byte stays untouched
};

std::vector<Pixel> run_of(uint32_t first, int step, std::vector<uint8_t> colours) {
    std::vector<Pixel> pixels;
    for (size_t k = 0; k < colours.size(); ++k) {
        pixels.push_back({static_cast<uint32_t>(first + step * static_cast<int>(k)), colours[k]});
    }
    return pixels;
}

std::vector<uint8_t> counting(int from, int count) {
    std::vector<uint8_t> colours;
    for (int k = 0; k < count; ++k) colours.push_back(static_cast<uint8_t>(from + k));
    return colours;
}

// The records go through the script walk, so the byte layout of a record is
// checked along with the drawing. Canvases are heap blocks of exactly 65536
// bytes, so that a write outside one is an AddressSanitizer report.
std::vector<DrawCase> draw_cases() {
    const StrokeRecord gradient{.offset = kMiddle,
                                .count = 4,
                                .colour_step = 2,
                                .fraction_add = 1,
                                .fraction_limit = 3,
                                .start_colour = 10,
                                .direction = 1};
    StrokeRecord backward = gradient;
    backward.direction = 0;
    StrokeRecord other_direction = gradient;
    other_direction.direction = 7;
    const StrokeRecord plain{.count = 1, .colour_step = 1, .fraction_limit = 255};
    auto with = [&](uint16_t offset, uint8_t count, uint8_t colour, uint8_t direction) {
        StrokeRecord record = plain;
        record.offset = offset;
        record.count = count;
        record.start_colour = colour;
        record.direction = direction;
        return record;
    };
    const StrokeRecord leaves_fraction{
        .offset = 50000, .count = 1, .fraction_add = 2, .fraction_limit = 3, .direction = 1};
    const StrokeRecord after_it{
        .offset = 50001, .count = 2, .fraction_add = 2, .fraction_limit = 3, .direction = 1};
    return {
        {"forward gradient", {gradient}, run_of(kMiddle, 1, {10, 12, 14, 17})},
        {"backward gradient", {backward}, run_of(kMiddle, -1, {10, 12, 14, 17})},
        {"any direction but 1 is backward",
         {other_direction},
         run_of(kMiddle, -1, {10, 12, 14, 17})},
        {"count 0 is 256 pixels", {with(kMiddle, 0, 0, 1)}, run_of(kMiddle, 1, counting(0, 256))},
        {"colour wraps",
         {{.offset = kMiddle,
           .count = 4,
           .colour_step = 3,
           .fraction_limit = 1,
           .start_colour = 250,
           .direction = 1}},
         run_of(kMiddle, 1, {250, 253, 0, 3})},
        {"fraction wraps at 8 bits",
         {{.offset = kMiddle,
           .count = 6,
           .fraction_add = 150,
           .fraction_limit = 200,
           .direction = 1}},
         run_of(kMiddle, 1, {0, 0, 0, 0, 0, 1})},
        {"fraction limit 0 adds one every pixel",
         {{.offset = kMiddle, .count = 4, .start_colour = 5, .direction = 1}},
         run_of(kMiddle, 1, {5, 6, 7, 8})},
        {"fraction starts at 0 in every record",
         {leaves_fraction, after_it},
         {{50000, 0}, {50001, 0}, {50002, 0}}},
        {"later stroke stays where strokes overlap",
         {with(kMiddle, 3, 1, 1), with(kMiddle + 1, 1, 9, 1)},
         {{kMiddle, 1}, {kMiddle + 1, 9}, {kMiddle + 2, 3}}},
        {"forward run goes on at the next row",
         {with(10 * 320 + 318, 4, 1, 1)},
         run_of(10 * 320 + 318, 1, {1, 2, 3, 4})},
        {"backward run goes on at the row above",
         {with(11 * 320 + 1, 3, 1, 0)},
         run_of(11 * 320 + 1, -1, {1, 2, 3})},
        {"backward run past offset 0 is clipped", {with(3, 10, 1, 0)}, run_of(3, -1, {1, 2, 3, 4})},
        {"backward run from offset 0", {with(0, 0, 7, 0)}, {{0, 7}}},
        {"forward run past offset 65535 is clipped",
         {with(65530, 0, 1, 1)},
         run_of(65530, 1, counting(1, 6))},
        {"forward run from the last offset before a marker",
         {with(0xFFFE, 5, 1, 1)},
         {{0xFFFE, 1}, {0xFFFF, 2}}},
    };
}

TEST(StrokeScript, DrawsEveryRecordByTheRules) {
    for (const DrawCase& c : draw_cases()) {
        SCOPED_TRACE(c.name);
        Bytes script;
        for (const StrokeRecord& record : c.records)
            script = concat({script, record_bytes(record)});
        std::vector<uint8_t> canvas(kCanvasBytes, kUntouched);
        std::vector<uint8_t> expected = canvas;
        for (const Pixel& pixel : c.expected) expected[pixel.offset] = pixel.colour;
        int frame_steps = 0;
        play_script_pass(script, {0, static_cast<uint32_t>(script.size())},
                         Canvas(canvas.data(), kCanvasBytes), [&] { ++frame_steps; });
        EXPECT_EQ(frame_steps, 0);
        for (uint32_t offset = 0; offset < kCanvasBytes; ++offset) {
            ASSERT_EQ(canvas[offset], expected[offset]) << "at canvas offset " << offset;
        }
    }
}

// What each frame step saw: the number of pixels drawn since the one before.
std::vector<int> drawn_per_frame_step(const Bytes& script, ScriptPass pass,
                                      int* drawn_after_last = nullptr) {
    std::vector<uint8_t> canvas(kCanvasBytes, kUntouched);
    auto drawn = [&] {
        int count = 0;
        for (uint8_t& byte : canvas) {
            if (byte != kUntouched) ++count;
            byte = kUntouched;
        }
        return count;
    };
    std::vector<int> seen;
    play_script_pass(script, pass, Canvas(canvas.data(), kCanvasBytes),
                     [&] { seen.push_back(drawn()); });
    if (drawn_after_last != nullptr) *drawn_after_last = drawn();
    return seen;
}

Bytes stroke_of(uint8_t count) {
    return record_bytes({.offset = kMiddle,
                         .count = count,
                         .fraction_limit = 255,
                         .start_colour = 1,
                         .direction = 1});
}

TEST(StrokeScript, MarkersEndFramesAndTwoInARowMakeAnEmptyOne) {
    const Bytes script = concat(
        {stroke_of(3), marker_bytes(), marker_bytes(), stroke_of(1), marker_bytes(), stroke_of(2)});
    int drawn_after_last = 0;
    EXPECT_EQ(
        drawn_per_frame_step(script, {0, static_cast<uint32_t>(script.size())}, &drawn_after_last),
        (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(drawn_after_last, 2);
    // A pass may start part-way: from the second marker on.
    EXPECT_EQ(drawn_per_frame_step(script, {10, static_cast<uint32_t>(script.size())}),
              (std::vector<int>{0, 1}));
}

struct WalkCase {
    const char* name;
    Bytes script;
    ScriptPass pass;
    std::vector<int> frame_steps;  // pixels drawn before each
    int drawn_after_last;
};

TEST(StrokeScript, PassEndsAtOrPastItsEndAndNeverReadsPastTheScript) {
    const Bytes stroke_then_marker = concat({stroke_of(2), marker_bytes(), stroke_of(5)});
    const std::vector<WalkCase> cases = {
        {"end offset inside a record", stroke_then_marker, {0, 4}, {}, 2},
        {"end offset inside a marker", stroke_then_marker, {0, 9}, {2}, 0},
        {"end offset past the script", stroke_then_marker, {0, 1000}, {2}, 5},
        {"start at the end", stroke_then_marker, {18, 18}, {}, 0},
        {"start past the end", stroke_then_marker, {12, 10}, {}, 0},
        {"start past the script", stroke_then_marker, {40, 50}, {}, 0},
        {"record cut off by the end of the script",
         concat({marker_bytes(), Bytes{1, 2, 3, 4, 5}}),
         {0, 100},
         {0},
         0},
        {"one byte left", concat({marker_bytes(), Bytes{0xFF}}), {0, 100}, {0}, 0},
        {"a marker fits in the last two bytes",
         concat({stroke_of(1), marker_bytes()}),
         {0, 100},
         {1},
         0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        int drawn_after_last = -1;
        EXPECT_EQ(drawn_per_frame_step(c.script, c.pass, &drawn_after_last), c.frame_steps);
        EXPECT_EQ(drawn_after_last, c.drawn_after_last);
    }
}

}  // namespace
}  // namespace lanterns::strokes
