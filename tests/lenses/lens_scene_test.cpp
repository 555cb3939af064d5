// The moving origins and their path table, the tiled picture, and the lens
// tables' compact layout against the plain pairs.
#include "lenses/lens_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "lens_test_support.h"

namespace lanterns::lenses {
namespace {

TEST(PathTable, FixedEntriesAndRange) {
    const PathTable path = build_path_table();
    EXPECT_EQ(path[0], 200);
    EXPECT_EQ(path[128], 399);
    EXPECT_EQ(path[256], 200);
    EXPECT_EQ(path[384], 0);
    // The columns that frames 2, 3 and 776 read.
    EXPECT_EQ(path[3], 207);
    EXPECT_EQ(path[6], 214);
    EXPECT_EQ(path[277], 149);
    for (const uint16_t column : path) EXPECT_LE(column, 399);
}

struct OriginsAt {
    int frame;
    uint16_t left_column, left_row, right_column, right_row;
};

TEST(LensOrigins, FramesAsTheMotionRulesSay) {
    const PathTable path = build_path_table();
    std::vector<LensOrigins> by_frame;
    LensOrigins origins;
    for (int frame = 0; frame < kLensFrames; ++frame) {
        by_frame.push_back(origins);
        origins.advance(path);
    }

    const std::vector<OriginsAt> expected = {
        {0, 80, 400, 0, 52},
        {1, 85, 398, 200, 51},
        {2, 90, 396, 207, 50},
        {3, 95, 394, 214, 49},
        {52, 340, 296, path[153], 480},
        {112, 0, 176, path[333], 420},
        {200, 440, 480, path[85], 332},
        {776, 120, 288, 149, 236},
    };
    for (const OriginsAt& at : expected) {
        const LensOrigins& o = by_frame[at.frame];
        EXPECT_EQ(o.left_column, at.left_column) << "frame " << at.frame;
        EXPECT_EQ(o.left_row, at.left_row) << "frame " << at.frame;
        EXPECT_EQ(o.right_column, at.right_column) << "frame " << at.frame;
        EXPECT_EQ(o.right_row, at.right_row) << "frame " << at.frame;
    }

    // The closed forms of the motion over every frame: columns wrap from 640
    // to 0, rows from 0 to 480 (so frames 112, 200 and 52 are the first with
    // x1 = 0, y1 = 480 and y2 = 480), and the path index wraps by subtraction,
    // so frame n >= 1 reads entry 3 (n - 1) mod 512.
    for (int frame = 0; frame < kLensFrames; ++frame) {
        const LensOrigins& o = by_frame[frame];
        EXPECT_EQ(o.left_column, (80 + 5 * frame) % 640) << frame;
        EXPECT_EQ(o.left_row, (400 - 2 * frame - 1 + 4 * 480) % 480 + 1) << frame;
        EXPECT_EQ(o.right_row, (52 - frame - 1 + 4 * 480) % 480 + 1) << frame;
        EXPECT_EQ(o.right_column, frame == 0 ? 0 : path[3 * (frame - 1) % 512]) << frame;
    }
}

TEST(TiledPicture, TwoByTwoTilesWithDarkSeamsInEveryTile) {
    // No pixel of the picture is 0, so every 0 in the tiled picture is a seam.
    std::vector<uint8_t> picture(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) picture[y * 640 + x] = testing::picture_pixel(x, y);
    }
    std::vector<uint8_t> tiled(kTiledPictureBytes, 0xEE);
    build_tiled_picture(picture.data(), tiled.data());

    int wrong = 0;
    for (int row = 0; row < kTiledRows; ++row) {
        for (int column = 0; column < kTiledWidth; ++column) {
            const bool seam = column % 640 < 5 || row % 480 >= 478;
            const uint8_t expected = seam ? 0 : picture[(row % 480) * 640 + column % 640];
            wrong += tiled[row * kTiledWidth + column] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Applying a table writes exactly its destinations, each with the byte at
// origin + its source offset; the origins are the furthest the scene uses.
TEST(LensTable, ApplyEqualsThePairsOneByOne) {
    std::vector<uint8_t> tiled(kTiledPictureBytes);
    for (size_t i = 0; i < tiled.size(); ++i)
        tiled[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);

    struct Case {
        LensGeometry geometry;
        uint16_t column, row;
    };
    for (const Case& c : {Case{kLeftLens, 635, 480}, Case{kLeftLens, 0, 2},
                          Case{kRightLens, 399, 480}, Case{kRightLens, 0, 1}}) {
        const LensTable table(c.geometry);
        const std::vector<LensPixel> pixels = build_lens_pixels(c.geometry);
        EXPECT_EQ(table.pair_count(), pixels.size());

        std::vector<uint8_t> frame(65536, 0xA5);
        const uint8_t* origin = tiled.data() + origin_offset(c.column, c.row);
        table.apply(origin, frame.data());

        std::vector<uint8_t> expected(65536, 0xA5);
        for (const LensPixel& pixel : pixels) {
            expected[destination_offset(c.geometry, pixel)] =
                origin[source_offset(c.geometry, pixel)];
        }
        EXPECT_EQ(frame, expected) << "origin (" << c.column << ", " << c.row << ")";
    }
}

}  // namespace
}  // namespace lanterns::lenses
