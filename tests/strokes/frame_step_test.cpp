// The blur, the decay and the stroke palette.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "strokes/frame_step.h"

namespace lanterns::strokes {
namespace {

constexpr int kWidth = 320;

// A pair of buffers of 65536 bytes each. The picture takes 320 times 200, or 64000, so 1536 bytes
// lie past it, where stray writes can be seen.
struct Buffers {
    std::vector<uint8_t> canvas = std::vector<uint8_t>(65536, 0);
    std::vector<uint8_t> output = std::vector<uint8_t>(65536, 0);
    uint8_t& at(std::vector<uint8_t>& buffer, int row, int column) {
        return buffer[row * kWidth + column];
    }
    // The order matters: the blur reads the canvas and fills the output, then the decay reads that
    // output and overwrites the canvas for the next step.
    void step() {
        blur_canvas(canvas.data(), output.data());
        decay_into_canvas(output.data(), canvas.data());
    }
};

// All four bounds are inclusive.
bool in_rows_columns(int row, int column, int top, int bottom, int left, int right) {
    return row >= top && row <= bottom && column >= left && column <= right;
}

TEST(FrameStep, SinglePointSpreadsToItsNeighboursOneRowUp) {
    Buffers b;
    // Each of the eight neighbours gets 64 / 8 = 8 in the output, and the decay leaves 8 - 5 = 3
    // on the canvas.
    b.at(b.canvas, 100, 100) = 64;
    b.step();
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            // The result lands one row up, so the ring is centred on row 99 and not 100. Its empty
            // middle is (99, 100), and the place of the original point, (100, 100), is part of the
            // ring.
            const bool ring =
                in_rows_columns(row, column, 98, 100, 99, 101) && !(row == 99 && column == 100);
            ASSERT_EQ(b.at(b.output, row, column), ring ? 8 : 0) << row << "," << column;
            ASSERT_EQ(b.at(b.canvas, row, column), ring ? 3 : 0) << row << "," << column;
        }
    }
}

// A canvas of one value v everywhere blurs to v in the window; the decay
// takes 5 off (0 for 5 or less) there, puts 0 on the rim the blur never
// writes, and leaves the canvas outside the decay region alone.
TEST(FrameStep, UniformCanvasFillsTheWindowAndDecaysByFive) {
    // 6 is the smallest value that survives, as 1. For 5 and 1 the result must stop at 0: 1 - 5
    // would wrap to 252 in a byte.
    const struct { uint8_t value, decayed; } cases[] = {{255, 250}, {6, 1}, {5, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        Buffers b;
        std::fill(b.canvas.begin(), b.canvas.end(), c.value);
        b.step();
        for (int row = 0; row < 200; ++row) {
            for (int column = 0; column < kWidth; ++column) {
                const bool window = in_rows_columns(row, column, 5, 194, 66, 248);
                // The decay region reaches one column past the window on each side, one row above
                // it and two rows below it.
                const bool decay = in_rows_columns(row, column, 4, 196, 65, 249);
                ASSERT_EQ(b.at(b.output, row, column), window ? c.value : 0)
                    << row << "," << column;
                // With 255 everywhere, this gives 250 in the window, 0 on the rim and 255 outside.
                const uint8_t canvas = window ? c.decayed : decay ? 0 : c.value;
                ASSERT_EQ(b.at(b.canvas, row, column), canvas) << row << "," << column;
            }
        }
        for (int offset = 64000; offset < 65536; ++offset) ASSERT_EQ(b.output[offset], 0);
    }
}

// The blur works on strips of columns at once; this compares a few steps of
// it on noise with the plain definition, pixel by pixel.
TEST(FrameStep, MatchesTheEightNeighbourAverageOnNoise) {
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(404);
    Buffers b;
    for (uint8_t& byte : b.canvas) byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> canvas = b.canvas;
    std::vector<uint8_t> output(65536, 0);
    // Each step starts from the canvas the last one left, so a small difference is carried on into
    // later steps.
    for (int step = 0; step < 3; ++step) {
        // y is the row the average is centred on. Source rows 6 to 195 fill output rows 5 to 194.
        for (int y = 6; y <= 195; ++y) {
            for (int x = 66; x <= 248; ++x) {
                unsigned sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dy != 0 || dx != 0) sum += canvas[(y + dy) * kWidth + x + dx];
                    }
                }
                // The division drops the remainder, so a sum of 15 gives 1. The largest sum is 8
                // times 255, or 2040.
                output[(y - 1) * kWidth + x] = static_cast<uint8_t>(sum / 8);
            }
        }
        for (int y = 4; y <= 196; ++y) {
            for (int x = 65; x <= 249; ++x) {
                const uint8_t value = output[y * kWidth + x];
                canvas[y * kWidth + x] = value <= 5 ? 0 : value - 5;
            }
        }
        b.step();
        // Whole buffers are compared, so writes outside the window count as well.
        ASSERT_EQ(b.output, output) << "step " << step;
        ASSERT_EQ(b.canvas, canvas) << "step " << step;
    }
}

TEST(StrokePalette, RunsFromBlackThroughRedAndYellowToWhite) {
    const std::array<uint8_t, 768> palette = stroke_palette();
    // The components are returned as ints so that a failure prints numbers; uint8_t may print as
    // characters.
    auto entry = [&](int i) {
        return std::vector<int>{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    };
    // The entries checked up to 64 fit a simple rule: red is 3i - 2, held at 63, and green is i -
    // 1. Entry 21 has red 61, and entry 22 would have 64 but stops at 63.
    EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(1), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(entry(2), (std::vector<int>{4, 1, 0}));
    EXPECT_EQ(entry(21), (std::vector<int>{61, 20, 0}));
    EXPECT_EQ(entry(22), (std::vector<int>{63, 21, 0}));
    EXPECT_EQ(entry(64), (std::vector<int>{63, 63, 0}));
    // Blue has no ramp: it is 0 at entry 64 and 63 from entry 65 on.
    for (int i = 65; i < 256; ++i) EXPECT_EQ(entry(i), (std::vector<int>{63, 63, 63})) << i;
}

}  // namespace
}  // namespace lanterns::strokes
