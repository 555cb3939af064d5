// Drawing strokes and walking the items of a pass.
#include <gtest/gtest.h>

#include <array>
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

// Fills a canvas before drawing, so that a byte with another value must have been drawn.
constexpr uint8_t kUntouched = 0xEE;
// Offset 32100, row 100 and column 100, far enough from both ends of the canvas for the longest
// stroke of 256 pixels.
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

// Lists one pixel per colour, from `first` on. A step of -1 goes backward: 32100 gets the first
// colour and 32099 the second.
std::vector<Pixel> run_of(uint32_t first, int step, std::vector<uint8_t> colours) {
    std::vector<Pixel> pixels;
    for (size_t k = 0; k < colours.size(); ++k) {
        pixels.push_back({static_cast<uint32_t>(first + step * static_cast<int>(k)), colours[k]});
    }
    return pixels;
}

// Gives rising colours, so counting(1, 6) is 1 to 6. The cast wraps past 255 as a colour byte
// does.
std::vector<uint8_t> counting(int from, int count) {
    std::vector<uint8_t> colours;
    for (int k = 0; k < count; ++k) colours.push_back(static_cast<uint8_t>(from + k));
    return colours;
}

// The records go through the script walk, so the byte layout of a record is
// checked along with the drawing. Canvases are heap blocks of exactly 65536
// bytes, so that a write outside one is an AddressSanitizer report.
std::vector<DrawCase> draw_cases() {
    // Its colours are 10, 12, 14 and 17. Each pixel adds 2 to the colour and 1 to the fraction.
    // After the third pixel the fraction reaches its limit of 3, which adds one more: 14 + 2 + 1 =
    // 17.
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
    // The fraction never grows here, so the colour rises by exactly 1 a pixel. The limit must not
    // be left at 0, because a limit of 0 adds an extra one at every pixel.
    const StrokeRecord plain{.count = 1, .colour_step = 1, .fraction_limit = 255};
    auto with = [&](uint16_t offset, uint8_t count, uint8_t colour, uint8_t direction) {
        StrokeRecord record = plain;
        record.offset = offset;
        record.count = count;
        record.start_colour = colour;
        record.direction = direction;
        return record;
    };
    // Ends with its fraction at 2. If the next record took that over, 2 + 2 would pass the limit
    // of 3 and its second pixel would be 1 and not 0.
    const StrokeRecord leaves_fraction{
        .offset = 50000, .count = 1, .fraction_add = 2, .fraction_limit = 3, .direction = 1};
    const StrokeRecord after_it{
        .offset = 50001, .count = 2, .fraction_add = 2, .fraction_limit = 3, .direction = 1};
    // In the 8-bit wrap case the fraction runs 150, 44, 194, 88, 238 and first reaches 200 after
    // the fifth pixel, so only the sixth is 1. Without the wrap, 300 would already count after the
    // second. Clipped runs stop at the canvas edge: ten pixels backward from offset 3 draw only 3,
    // 2, 1 and 0.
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

TEST(StrokeScript, RecordIsALittleEndianOffsetThenSixBytes) {
    // The last six bytes are all different, so two fields read in the wrong order would show.
    const std::array<uint8_t, kRecordBytes> bytes = {0x34, 0x12, 4, 2, 1, 3, 10, 7};
    const StrokeRecord record = decode_record(bytes);
    EXPECT_EQ(record.offset, 0x1234);
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(record.colour_step, 2);
    EXPECT_EQ(record.fraction_add, 1);
    EXPECT_EQ(record.fraction_limit, 3);
    EXPECT_EQ(record.start_colour, 10);
    // The byte is kept as 7 and not turned into 0 or 1, and encoding the record back to the same
    // bytes depends on that.
    EXPECT_EQ(record.direction, 7);
    EXPECT_EQ(encode_record(record), bytes);
}

// Each case is encoded to bytes, played as a script of its own and compared with a canvas built
// from the expected pixels.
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
        // The script holds records and no markers, so the frame callback must not run.
        EXPECT_EQ(frame_steps, 0);
        // The whole canvas is compared, so a pixel drawn in the wrong place fails as well as a
        // missing one.
        for (uint32_t offset = 0; offset < kCanvasBytes; ++offset) {
            ASSERT_EQ(canvas[offset], expected[offset]) << "at canvas offset " << offset;
        }
    }
}

// What a walk did: the pixels drawn before each frame step, after the last
// one, and where it stopped.
struct Walked {
    std::vector<int> frame_steps;
    int drawn_after_last = 0;
    PassStop stop;
};

Walked walk(const Bytes& script, ScriptPass pass) {
    std::vector<uint8_t> canvas(kCanvasBytes, kUntouched);
    // Counts the drawn bytes and resets them, so each call sees only what was drawn since the last
    // one. A byte drawn twice counts once, and the strokes must not use the colour 0xEE, which
    // would look undrawn.
    auto drawn = [&] {
        int count = 0;
        for (uint8_t& byte : canvas) {
            if (byte != kUntouched) ++count;
            byte = kUntouched;
        }
        return count;
    };
    Walked walked;
    walked.stop = play_script_pass(script, pass, Canvas(canvas.data(), kCanvasBytes),
                                   [&] { walked.frame_steps.push_back(drawn()); });
    // Called after the pass has returned, this counts strokes that no marker followed.
    walked.drawn_after_last = drawn();
    return walked;
}

// Draws a run of `count` pixels in colour 1. Every such stroke starts at the same place, which
// does no harm, since counts are taken between markers and no frame here holds two strokes.
Bytes stroke_of(uint8_t count) {
    return record_bytes({.offset = kMiddle,
                         .count = count,
                         .fraction_limit = 255,
                         .start_colour = 1,
                         .direction = 1});
}

TEST(StrokeScript, MarkersEndFramesAndTwoInARowMakeAnEmptyOne) {
    // The items start at bytes 0, 8, 10, 12, 20 and 22: a record takes 8 bytes and a marker takes
    // 2.
    const Bytes script = concat(
        {stroke_of(3), marker_bytes(), marker_bytes(), stroke_of(1), marker_bytes(), stroke_of(2)});
    const Walked whole = walk(script, {0, static_cast<uint32_t>(script.size())});
    EXPECT_EQ(whole.frame_steps, (std::vector<int>{3, 0, 1}));
    // The last stroke is drawn though no marker follows it, but it gets no frame step.
    EXPECT_EQ(whole.drawn_after_last, 2);
    // A pass may start part-way: from the second marker on.
    EXPECT_EQ(walk(script, {10, static_cast<uint32_t>(script.size())}).frame_steps,
              (std::vector<int>{0, 1}));
}

struct WalkCase {
    const char* name;
    Bytes script;
    ScriptPass pass;
    std::vector<int> frame_steps;  // pixels drawn before each
    int drawn_after_last;
    // The position is where the next item would start, and the ending tells whether that is the
    // end offset, past it, or a place where the script has no whole item left.
    PassStop stop;
};

TEST(StrokeScript, PassEndsAtOrPastItsEndAndNeverReadsPastTheScript) {
    // The first stroke takes bytes 0 to 7, the marker 8 and 9, and the second stroke 10 to 17, so
    // the script is 18 bytes long.
    const Bytes stroke_then_marker = concat({stroke_of(2), marker_bytes(), stroke_of(5)});
    using enum PassEnding;
    // The end is looked at between items, not within one. With an end of 4 the stroke at 0 is
    // still drawn whole, and the walk stops at 8 as overran. A cut-off record is not drawn: after
    // the marker only 5 of its 8 bytes are left, so the walk stays at 2. A start of 12 with an end
    // of 10 draws nothing.
    const std::vector<WalkCase> cases = {
        {"end offset met", stroke_then_marker, {0, 10}, {2}, 0, {10, met_end}},
        {"end offset inside a record", stroke_then_marker, {0, 4}, {}, 2, {8, overran}},
        {"end offset inside a marker", stroke_then_marker, {0, 9}, {2}, 0, {10, overran}},
        {"end offset past the script", stroke_then_marker, {0, 1000}, {2}, 5, {18, ran_out}},
        {"start at the end", stroke_then_marker, {18, 18}, {}, 0, {18, met_end}},
        {"start past the end", stroke_then_marker, {12, 10}, {}, 0, {12, overran}},
        {"start past the script", stroke_then_marker, {40, 50}, {}, 0, {40, ran_out}},
        {"record cut off by the end of the script",
         concat({marker_bytes(), Bytes{1, 2, 3, 4, 5}}),
         {0, 100},
         {0},
         0,
         {2, ran_out}},
        {"one byte left", concat({marker_bytes(), Bytes{0xFF}}), {0, 100}, {0}, 0, {2, ran_out}},
        {"a marker fits in the last two bytes",
         concat({stroke_of(1), marker_bytes()}),
         {0, 100},
         {1},
         0,
         {10, ran_out}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Walked walked = walk(c.script, c.pass);
        EXPECT_EQ(walked.frame_steps, c.frame_steps);
        EXPECT_EQ(walked.drawn_after_last, c.drawn_after_last);
        // Position and ending are checked apart, so a failure shows which of the two is wrong.
        EXPECT_EQ(walked.stop.position, c.stop.position);
        EXPECT_EQ(walked.stop.ending, c.stop.ending);
    }
}

}  // namespace
}  // namespace lanterns::strokes
