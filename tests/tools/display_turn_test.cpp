// The eight turns of a display matrix, against the matrix applied to each
// stored pixel's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tools/display_turn.h"

namespace lanterns::tools {
namespace {

constexpr int32_t kOne = 1 << 16;

TEST(DisplayTurn, EveryTurnPutsEachPixelWhereTheMatrixSendsIt) {
    const int width = 3, height = 2;
    std::vector<uint8_t> stored;  // two channels, each pixel its own number
    for (int i = 0; i < width * height; ++i) {
        stored.push_back(static_cast<uint8_t>(i));
        stored.push_back(static_cast<uint8_t>(i * 10));
    }
    const PixelView frame{width, height, 2, width * 2, stored.data(), 2.0};
    for (const std::array<int, 4> abcd : {std::array{1, 0, 0, 1},
                                          {0, 1, -1, 0},
                                          {-1, 0, 0, -1},
                                          {0, -1, 1, 0},
                                          {-1, 0, 0, 1},
                                          {1, 0, 0, -1},
                                          {0, 1, 1, 0},
                                          {0, -1, -1, 0}}) {
        const auto [a, b, c, d] = abcd;
        const DisplayTurn turn =
            turn_of_matrix({a * kOne, b * kOne, 0, c * kOne, d * kOne, 0, 0, 0, 1 << 30});
        FrameTurner turner;
        const PixelView shown = turner.turn(frame, turn);
        const bool swaps = b != 0;
        ASSERT_EQ(shown.width, swaps ? height : width);
        ASSERT_EQ(shown.height, swaps ? width : height);
        EXPECT_EQ(shown.pixel_aspect, swaps ? 0.5 : 2.0);
        // x' = a x + c y, y' = b x + d y, moved so that the least is 0.
        const int least_x = std::min(0, a * (width - 1)) + std::min(0, c * (height - 1));
        const int least_y = std::min(0, b * (width - 1)) + std::min(0, d * (height - 1));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int to_x = a * x + c * y - least_x, to_y = b * x + d * y - least_y;
                const uint8_t* pixel = shown.data + to_y * shown.stride_bytes + to_x * 2;
                EXPECT_EQ(pixel[0], y * width + x) << a << b << c << d;
                EXPECT_EQ(pixel[1], (y * width + x) * 10) << a << b << c << d;
            }
        }
    }
}

TEST(DisplayTurn, AnAngleBetweenIsTakenAsTheNearestQuarter) {
    // 80 degrees anticlockwise as the matrix gives it: cos 0.17, sin 0.98.
    const int32_t cosine = 11380, sine = 64540;
    EXPECT_EQ(turn_of_matrix({cosine, -sine, 0, sine, cosine, 0, 0, 0, 1 << 30}),
              turn_of_matrix({0, -kOne, 0, kOne, 0, 0, 0, 0, 1 << 30}));
    EXPECT_FALSE(turn_of_matrix({kOne, 0, 0, 0, kOne, 0, 0, 0, 1 << 30}).turns());
}

}  // namespace
}  // namespace lanterns::tools
