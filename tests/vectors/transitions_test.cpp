/*
 * Checks the full-screen changes between scenes: a fill that covers the frame two rows at a time,
 * a background split into two halves, and a checkerboard revealed in bands of ten rows. The fill
 * and the reveal work in the caller's frame and copy it to the screen at successive refreshes, so
 * the tests read the frame, the screen memory and the clock together. The split only writes the
 * frame. Frames are larger than the 64000 visible bytes, which lets the tests see a write past the
 * last row.
 */
#include "vectors/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::HostedMachine;
using testing::offset_of;
using testing::refresh_ticks;

TEST(RowFill, RowOrderComesDownTheEvenRowsAndClimbsTheOddOnes) {
    std::set<uint16_t> rows;
    for (uint16_t i = 0; i < 200; ++i) rows.insert(row_fill_row(i));
    // 200 distinct unsigned values with a maximum of 199 can only be the rows 0 to 199, each once.
    EXPECT_EQ(rows.size(), 200u);
    EXPECT_EQ(*rows.rbegin(), 199);
    // Index i below 100 gives row 2i; from 100 on it gives 199 - 2(i - 100), so index 101 is row
    // 197.
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 0},     {1, 2},     {99, 198},
                                                   {100, 199}, {101, 197}, {199, 1}};
    for (const auto& [index, row] : cases) EXPECT_EQ(row_fill_row(index), row) << index;
}

// The fill's frame n waits for refresh n, shows and polls there; a key
// entering at refresh n stops the fill right after frame n is on screen.
TEST(RowFill, EachFrameShowsTwoMoreRowsOneRefreshApart) {
    struct Case {
        int frame;
        int first_row, second_row;  // the two rows that frame fills
    };
    const Case cases[] = {{1, 0, 2}, {50, 196, 198}, {51, 199, 197}, {100, 3, 1}};
    for (const Case& c : cases) {
        HostedMachine hosted({refresh_ticks(c.frame)});
        std::vector<uint8_t> frame(65570, 9);
        EXPECT_EQ(row_fill(hosted.host, frame.data(), 0), Next::picture_roller);
        EXPECT_EQ(hosted.machine.now_ticks(), refresh_ticks(c.frame));
        // Frame n fills the rows of indices 2n - 2 and 2n - 1.
        const auto first_index = static_cast<uint16_t>(2 * c.frame - 2);
        // For frame 51 the indices are 100 and 101, the first two rows of the climb: 199 and 197.
        const auto second_index = static_cast<uint16_t>(2 * c.frame - 1);
        EXPECT_EQ(row_fill_row(first_index), c.first_row);
        EXPECT_EQ(row_fill_row(second_index), c.second_row);
        std::set<int> filled_rows;
        // Rows filled by earlier frames must still be on screen, so the set starts at index 0.
        for (uint16_t i = 0; i <= second_index; ++i) filled_rows.insert(row_fill_row(i));
        const uint8_t* shown = hosted.machine.vga_memory();
        for (int y = 0; y < 200; ++y) {
            const int expected = filled_rows.count(y) ? 0 : 9;
            EXPECT_EQ(shown[offset_of(0, y)], expected) << "frame " << c.frame << " row " << y;
            EXPECT_EQ(shown[offset_of(319, y)], expected) << "frame " << c.frame << " row " << y;
        }
    }
}

TEST(RowFill, WithoutAKeyCoversTheFrameInOneHundredRefreshes) {
    for (const uint8_t colour : std::array<uint8_t, 2>{0, 1}) {
        HostedMachine hosted;
        // 77 is neither fill colour, so a row left out lowers the count, and byte 64000 shows
        // whether the fill ran too far.
        std::vector<uint8_t> frame(65570, 77);
        EXPECT_EQ(row_fill(hosted.host, frame.data(), colour), Next::carry_on);
        EXPECT_EQ(hosted.machine.now_ticks(), refresh_ticks(100));
        EXPECT_EQ(std::count(frame.begin(), frame.begin() + 64000, colour), 64000);
        EXPECT_EQ(frame[64000], 77);
    }
}

TEST(SplitBackground, LeftHalfColourOneRightHalfColourZero) {
    std::vector<uint8_t> frame(65570, 9);
    split_background(frame.data());
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(frame[offset_of(0, y)], 1);
        EXPECT_EQ(frame[offset_of(159, y)], 1);
        EXPECT_EQ(frame[offset_of(160, y)], 0);
        EXPECT_EQ(frame[offset_of(319, y)], 0);
    }
    EXPECT_EQ(std::count(frame.begin(), frame.begin() + 64000, 1), 32000);
    EXPECT_EQ(frame[64000], 9);
}

TEST(CheckerboardReveal, CellsOfEightByTenShownTenRowsAtATime) {
    HostedMachine hosted;
    machine::Machine& machine = hosted.machine;
    lanterns::testing::RecordingSink sink;
    // Attached before the reveal, or the image of the first refresh would be missed.
    machine.attach_sink(&sink);
    std::vector<uint8_t> frame(65570, 5);
    // The first copy goes out without waiting, so the twentieth falls at refresh 19.
    checkerboard_reveal(machine, frame.data());

    // A cell is 1 when x / 8 + y / 10 is odd: (312, 0) gives 39 + 0, so 1, and (319, 199) gives 39
    // + 19 = 58, so 0.
    const std::pair<std::pair<int, int>, int> cells[] = {
        {{0, 0}, 0}, {{8, 0}, 1},     {{0, 10}, 1},  {{8, 10}, 0},
        {{7, 9}, 0}, {{319, 199}, 0}, {{312, 0}, 1}, {{0, 190}, 1},
    };
    for (const auto& [at, colour] : cells) {
        EXPECT_EQ(frame[offset_of(at.first, at.second)], colour) << at.first << "," << at.second;
    }
    // 20 copies, one per refresh; the image latched at refresh 1 holds the
    // first ten rows of the board over what the buffer held before.
    EXPECT_EQ(machine.now_ticks(), refresh_ticks(19));
    ASSERT_GE(sink.images.size(), 1u);
    EXPECT_EQ(sink.images[0].pixels[offset_of(8, 9)], 1);
    // On the finished board this pixel is 0. It still shows 5 because the first copy carries the
    // whole frame before the second band is drawn.
    EXPECT_EQ(sink.images[0].pixels[offset_of(8, 10)], 5);
    EXPECT_EQ(std::vector<uint8_t>(machine.vga_memory(), machine.vga_memory() + 64000),
              std::vector<uint8_t>(frame.begin(), frame.begin() + 64000));
}

}  // namespace
}  // namespace lanterns::vectors
