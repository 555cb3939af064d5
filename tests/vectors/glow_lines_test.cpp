/*
 * Draws lines into a plain memory frame and checks which pixels a line visits, what it records,
 * and how showing the frame uses the records. A glow line adds 3 to each pixel and, while the list
 * has room, appends the pixel's offset and new value; an erase line writes 0 and records nothing.
 * Showing a frame paints the recorded pixels, copies the frame to the screen and polls for a key.
 * Without a key it also pauses, puts the recorded values back and moves the colour on.
 */
#include "vectors/glow_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "vectors/vector_scenes.h"
#include "vectors/vertex_paths.h"
#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::HostedMachine;
using testing::offset_of;
using Pixel = std::pair<int, int>;

// A scene frame and its record block, as the program allocates them.
struct GlowFrame {
    explicit GlowFrame(uint8_t background = 0, uint32_t record_bytes = kPlotRecordBlockBytes)
        : frame(65570, background),
          record_block(record_bytes),
          plotter(frame, record_block.data(), record_bytes) {}
    std::vector<uint8_t> frame;
    std::vector<uint8_t> record_block;
    // Must stay the last member: members are initialised in declaration order, and the plotter is
    // built from both buffers above.
    GlowPlotter plotter;
};

TEST(GlowLine, WalksAndRecordsEveryPixelInWalkOrder) {
    struct Case {
        uint16_t x1, y1, x2, y2;
        std::vector<Pixel> pixels;
    };
    // A line takes one pixel per step along its longer axis, both ends included. Halfway between
    // two rows it takes the one nearer its end: at x = 2, (0, 0) to (4, 1) picks row 1, and the
    // reverse picks row 0.
    const Case cases[] = {
        {7, 9, 7, 9, {{7, 9}}},
        {10, 5, 14, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // Reversed, the walk picks other pixels.
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {319, 199, 317, 199, {{319, 199}, {318, 199}, {317, 199}}},
    };
    for (const Case& c : cases) {
        // Background 10 differs from both the glowing value 13 and the erased value 0, so counting
        // either value finds only pixels that a line touched.
        GlowFrame glow(10);
        glow.plotter.glow_line(c.x1, c.y1, c.x2, c.y2);
        std::vector<Pixel> walked;
        for (const PlotRecord& record : glow.plotter.records()) {
            walked.emplace_back(record.offset % 320, record.offset / 320);
            EXPECT_EQ(record.value, 13);
        }
        EXPECT_EQ(walked, c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        // Nothing but the walked pixels changed; erasing the same walk zeroes
        // exactly them.
        const auto lifted = std::count(glow.frame.begin(), glow.frame.end(), 13);
        EXPECT_EQ(lifted, static_cast<long>(c.pixels.size()));
        glow.plotter.erase_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(std::count(glow.frame.begin(), glow.frame.end(), 0), lifted);
    }
}

TEST(GlowLine, ValuesWrapAndEveryCrossingAddsItsOwnRecord) {
    GlowFrame glow(254);
    glow.plotter.glow_line(5, 5, 5, 5);
    glow.plotter.glow_line(0, 5, 9, 5);  // crosses (5, 5) again
    // Taken after both lines, because a span's length is fixed when it is made. The first line
    // leaves 1 record and the second 10, so the second visit to (5, 5) is record 1 + 5 = 6.
    const std::span<const PlotRecord> records = glow.plotter.records();
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records[0].offset, offset_of(5, 5));
    EXPECT_EQ(records[0].value, 1);  // 254 + 3 wraps to 1
    EXPECT_EQ(records[6].offset, offset_of(5, 5));
    EXPECT_EQ(records[6].value, 4);
    EXPECT_EQ(glow.frame[offset_of(5, 5)], 4);
}

TEST(GlowLine, RecordsBeyondTheListStillGlow) {
    // The second argument is a size in bytes, here room for 4 records.
    GlowFrame glow(0, 4 * sizeof(PlotRecord));
    glow.plotter.glow_line(0, 0, 9, 0);
    EXPECT_EQ(glow.plotter.records().size(), 4u);
    // All ten glow; the sanitizer build shows the 32-byte list is not overrun.
    EXPECT_EQ(std::count(glow.frame.begin(), glow.frame.end(), 3), 10);
}

TEST(GlowLine, NoSceneFrameNeedsMoreRecordsThanTheKnownMaxima) {
    const VertexPaths paths;
    GlowFrame glow;
    const std::pair<std::span<const Edge>, uint32_t> scenes[] = {{kCubeEdges, 2136},
                                                                 {kHouseEdges, 1770}};
    for (const auto& [edges, known_maximum] : scenes) {
        size_t most = 0;
        for (int f = 0; f < kSceneFrames; ++f) {
            // Records pile up over successive lines, so without this the count would cover all
            // frames so far. The glow itself may stay and wrap, since pixel values do not affect
            // how many records a line adds.
            glow.plotter.clear_records();
            for (const Edge& edge : edges) {
                const ScreenPoint a = paths.position(edge.from, f);
                const ScreenPoint b = paths.position(edge.to, f);
                glow.plotter.glow_line(a.x, a.y, b.x, b.y);
            }
            most = std::max<size_t>(most, glow.plotter.records().size());
        }
        // A full list stops growing, so its size alone could hide lost records; the exact peak is
        // compared as well as the capacity.
        EXPECT_EQ(most, known_maximum);
        EXPECT_LE(most, kPlotRecordCapacity);
    }
}

// The vertex tables keep every line inside the scene frame's block; a build
// with invariant checks stops at a line that is not, before it writes.
TEST(GlowLineDeathTest, APixelPastTheFrameBlockStopsABuildWithChecks) {
#if defined(LANTERNS_CHECKS) || !defined(NDEBUG)
    // The frame has 65570 bytes. Row 300 starts at offset 96000, and (319, 204) is offset 65599,
    // so both lines are outside from their first pixel.
    GlowFrame glow;
    EXPECT_DEATH(glow.plotter.glow_line(0, 300, 5, 300), "invariant failed: offset < frame_.size");
    EXPECT_DEATH(glow.plotter.erase_line(319, 204, 319, 205), "invariant failed");
#else
    GTEST_SKIP() << "invariant checks are compiled out of this build";
#endif
}

TEST(ColourCycle, PaintColoursOfTheFramesAfterAReset) {
    // Frame f reads the colour after 3f steps. It climbs from 1 to 64, falls to 0 and rests there.
    // The values fit a cycle of 239 steps, so frame 80, at step 240, reads 2 where frame 0 read 1.
    const std::pair<int, int> cases[] = {
        {0, 1},    {21, 64},  {22, 61},  {42, 1},  {43, 0},  {79, 0},  {80, 2},
        {100, 62}, {101, 63}, {102, 60}, {122, 0}, {159, 0}, {160, 3}, {199, 8},
    };
    ColourCycle cycle;
    // Moves the cycle off its start, so that the reset has something to undo.
    cycle.step();
    cycle.reset();
    std::vector<int> paint_colours;
    for (int frame = 0; frame < 200; ++frame) {
        paint_colours.push_back(cycle.line_colour());
        for (int i = 0; i < 3; ++i) cycle.step();
    }
    for (const auto& [frame, colour] : cases) {
        EXPECT_EQ(paint_colours[frame], colour) << "frame " << frame;
    }
}

TEST(FrameShow, ShowsTheLinesInThePaintColourAndRestoresTheirGlow) {
    HostedMachine hosted;
    GlowFrame glow(100);
    ColourCycle cycle;
    for (int i = 0; i < 6; ++i) cycle.step();  // line colour 7
    glow.plotter.glow_line(10, 20, 30, 20);
    glow.plotter.glow_line(20, 10, 20, 30);  // crosses at (20, 20): 103, then 106
    glow.plotter.erase_line(20, 0, 20, 25);  // passes over glow pixels after them
    // Copied before the call, because the show changes the frame: afterwards the erased glow
    // pixels hold their recorded values again.
    const std::vector<uint8_t> before_show = glow.frame;

    ASSERT_EQ(frame_show(hosted.host, glow.plotter, cycle), Next::carry_on);

    const uint8_t* shown = hosted.machine.vga_memory();
    for (uint32_t offset = 0; offset < 64000; ++offset) {
        const bool recorded =
            std::any_of(glow.plotter.records().begin(), glow.plotter.records().end(),
                        [&](const PlotRecord& r) { return r.offset == offset; });
        ASSERT_EQ(shown[offset], recorded ? 7 : before_show[offset]) << offset;
    }
    EXPECT_EQ(shown[offset_of(20, 5)], 0);  // the erase line off the glow lines
    // The buffer holds the last record of each pixel, erased pixels included.
    EXPECT_EQ(glow.frame[offset_of(20, 20)], 106);
    // The erase line had set this pixel to 0; its record brings back 103. At (20, 20) the records
    // 103 and 106 are written in order, so the later one stays.
    EXPECT_EQ(glow.frame[offset_of(20, 15)], 103);
    EXPECT_EQ(glow.frame[offset_of(10, 20)], 103);
    EXPECT_EQ(cycle.line_colour(), 10);
    // The pause alone accounts for these 65534 ticks: the next test finds the clock still at 0
    // when the key is polled.
    EXPECT_EQ(hosted.machine.now_ticks(), 32767u * 2);
}

TEST(FrameShow, AKeyAtThePollLeavesAfterTheCopyWithoutPauseOrRestore) {
    // The key enters at tick 0, so it is already waiting at the first poll.
    HostedMachine hosted({0});
    GlowFrame glow(1);
    ColourCycle cycle;
    glow.plotter.glow_line(0, 0, 3, 0);

    EXPECT_EQ(frame_show(hosted.host, glow.plotter, cycle), Next::picture_roller);

    // Background and paint colour are both 1 here. An unpainted line pixel would show 1 + 3 = 4.
    EXPECT_EQ(hosted.machine.vga_memory()[offset_of(2, 0)], 1);  // the paint colour
    EXPECT_EQ(hosted.machine.vga_memory()[offset_of(4, 0)], 1);
    EXPECT_EQ(hosted.machine.now_ticks(), 0u);
    EXPECT_EQ(glow.frame[offset_of(2, 0)], 1);  // still painted, not back at 4
    // The poll leaves the key unread, so whatever runs next can still see it.
    EXPECT_TRUE(hosted.host.key_waiting());
}

}  // namespace
}  // namespace lanterns::vectors
