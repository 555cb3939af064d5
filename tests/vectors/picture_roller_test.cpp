#include "vectors/picture_roller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "vectors_test_support.h"

namespace lanterns::vectors {
namespace {

using testing::offset_of;

// The picture row offset from the base row that the band at each drawn depth
// shows: the last step at that depth.
const std::map<int, int> kRowOffsetOfDepth = {
    {0, 18},  {1, 23},  {2, 26},  {3, 28},  {4, 29},  {5, 31},  {6, 32},  {7, 33},
    {8, 34},  {10, 35}, {11, 36}, {13, 37}, {14, 38}, {16, 39}, {19, 40}, {21, 41},
    {24, 42}, {26, 43}, {30, 44}, {33, 45}, {37, 46}, {41, 47}, {45, 48}, {50, 49},
};

// Place j of a band `step` long shows source byte ceil((j + 1) x 640 / step) - 1.
int source_byte_of_place(int j, int step) {
    return ((j + 1) * 640 + step - 1) / step - 1;
}

// The frame by its layout: each drawn depth's four bands, top, left, right,
// bottom, where the later stays at the inner corners; everything else 0.
std::vector<uint8_t> expected_frame(const std::vector<uint8_t>& picture, int base_row) {
    std::vector<uint8_t> frame(64000, 0);
    for (const auto& [d, row_offset] : kRowOffsetOfDepth) {
        const int m = (50 - d) / 2;
        const uint8_t* row = picture.data() + (base_row + row_offset) % 480 * 640;
        for (int j = 0; j < 170 + d; ++j)
            frame[offset_of(50 + m + j, d)] = row[source_byte_of_place(j, 170 + d)];
        for (int j = 0; j < 50 + d; ++j)
            frame[offset_of(d, 50 + m + j)] = row[source_byte_of_place(j, 50 + d)];
        for (int j = 0; j < 50 + d; ++j)
            frame[offset_of(319 - d, 50 + m + j)] = row[source_byte_of_place(j, 50 + d)];
        for (int j = 0; j < 170 + d; ++j)
            frame[offset_of(50 + m + j, 199 - d)] = row[source_byte_of_place(j, 170 + d)];
    }
    return frame;
}

TEST(PictureRoller, DepthTableFollowsTheFifthPower) {
    const std::array<uint8_t, 50> listed = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  2,
        2, 2, 3, 3, 4, 5, 5, 6, 7, 8, 10, 11, 13, 14, 16, 19, 21, 24, 26, 30, 33, 37, 41, 45, 50};
    EXPECT_EQ(kDepthTable, listed);
    // The depths drawn, and the last step at each, are the row offsets above.
    std::map<int, int> last_step_of_depth;
    for (int step = 1; step <= 50; ++step) last_step_of_depth[kDepthTable[step - 1]] = step - 1;
    EXPECT_EQ(last_step_of_depth, kRowOffsetOfDepth);
}

// Every band length there can be, against the closed form of the last byte
// to land on each place.
TEST(PictureRoller, BandTablesHoldTheLastSourceByteOfEveryPlace) {
    for (uint16_t step = 1; step <= kMaxBandPlaces; ++step) {
        const BandTable band = make_band_table(step);
        ASSERT_EQ(band.places, step);
        for (int j = 0; j < step; ++j) {
            ASSERT_EQ(band.source_byte[j], source_byte_of_place(j, step))
                << "step " << step << " place " << j;
        }
    }
}

TEST(PictureRoller, BandBytesWritesExactlyStepPlacesLastSourceByteWinning) {
    const std::vector<uint8_t> picture = testing::picture_pixels();
    const uint8_t* source = picture.data() + 7 * 640;
    struct Case {
        uint16_t step;
        int first_source_byte;
    };
    const Case cases[] = {{170, 3}, {220, 2}, {50, 12}, {100, 6}};
    for (const Case& c : cases) {
        const uint8_t untouched = 0xA5;
        std::vector<uint8_t> bytes(640, untouched);
        band_bytes(bytes.data(), source, make_band_table(c.step));
        EXPECT_EQ(bytes[0], source[c.first_source_byte]) << c.step;
        for (int j = 0; j < c.step; ++j) {
            ASSERT_EQ(bytes[j], source[source_byte_of_place(j, c.step)])
                << "step " << c.step << " place " << j;
        }
        EXPECT_EQ(bytes[c.step - 1], source[639]);
        EXPECT_TRUE(std::all_of(bytes.begin() + c.step, bytes.end(), [&](uint8_t v) {
            return v == untouched;
        })) << c.step;
    }
}

TEST(PictureRoller, FramesOfBothPassesFollowTheBandLayout) {
    const std::vector<uint8_t> picture = testing::picture_pixels();
    // Every frame of both passes, drawn over the one before as the program
    // draws them.
    std::vector<uint8_t> rolled(65570, 0);
    for (const int pass_limit : {480, 430}) {
        for (int base_row = 0; base_row < pass_limit; base_row += 2) {
            draw_roller_frame(rolled.data(), picture.data(), static_cast<uint16_t>(base_row));
            ASSERT_TRUE(std::equal(rolled.begin(), rolled.begin() + 64000,
                                   expected_frame(picture, base_row).begin()))
                << "base row " << base_row << " of the pass to " << pass_limit;
        }
    }
    // Spot checks by picture row: (base row, column, row, picture row, byte).
    struct Spot {
        int base_row, x, y, picture_row, source_byte;
    };
    const Spot spots[] = {
        {0, 75, 0, 18, 3},     {0, 244, 0, 18, 639},       // depth 0 top band
        {0, 51, 50, 49, 5},    {0, 268, 50, 49, 639 - 2},  // depth 50 top band
        {0, 50, 50, 49, 6},    {0, 269, 149, 49, 639},     // inner corners: left, bottom
        {0, 0, 75, 18, 12},    {0, 0, 124, 18, 639},       // depth 0 left band
        {478, 75, 199, 16, 3}, {428, 319 - 50, 100, 477, source_byte_of_place(50, 100)},
    };
    for (const Spot& s : spots) {
        std::vector<uint8_t> frame(65570, 0);
        draw_roller_frame(frame.data(), picture.data(), static_cast<uint16_t>(s.base_row));
        EXPECT_EQ(frame[offset_of(s.x, s.y)], picture[s.picture_row * 640 + s.source_byte])
            << s.base_row << ": " << s.x << "," << s.y;
    }
}

TEST(PictureRoller, CentreCornersAndUndrawnDepthsStayZeroInEveryFrame) {
    const std::vector<uint8_t> picture = testing::picture_pixels();
    std::vector<uint8_t> frame(65570, 0);
    for (uint16_t base_row = 0; base_row < 480; base_row += 2) {
        draw_roller_frame(frame.data(), picture.data(), base_row);
    }
    for (int d = 0; d <= 50; ++d) {
        if (kRowOffsetOfDepth.count(d)) continue;
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(frame[offset_of(x, d)], 0) << "row " << d;
            ASSERT_EQ(frame[offset_of(x, 199 - d)], 0) << "row " << 199 - d;
        }
        for (int y = 0; y < 200; ++y) {
            ASSERT_EQ(frame[offset_of(d, y)], 0) << "column " << d;
            ASSERT_EQ(frame[offset_of(319 - d, y)], 0) << "column " << 319 - d;
        }
    }
    for (int y = 51; y <= 148; ++y) {
        for (int x = 51; x <= 268; ++x) ASSERT_EQ(frame[offset_of(x, y)], 0) << x << "," << y;
    }
    // The corner areas outside the bands: between the depth-0 bands' ends.
    for (const auto& [x, y] : {std::pair{49, 49}, {0, 0}, {74, 0}, {245, 0}, {0, 74}, {319, 199}}) {
        EXPECT_EQ(frame[offset_of(x, y)], 0) << x << "," << y;
    }
    EXPECT_TRUE(std::all_of(frame.begin() + 64000, frame.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace lanterns::vectors
