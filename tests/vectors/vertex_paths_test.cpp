#include "vectors/vertex_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace lanterns::vectors {
namespace {

struct Expected {
    int vertex;
    int frame;
    ScreenPoint at;
};

TEST(VertexPaths, KnownPositions) {
    const Expected cases[] = {
        // The middle cube at frame 0 is seen face on.
        {8, 0, {115, 55}},
        {9, 0, {205, 55}},
        {10, 0, {205, 145}},
        {11, 0, {115, 145}},
        {12, 0, {129, 69}},
        {13, 0, {191, 69}},
        {14, 0, {191, 131}},
        {15, 0, {129, 131}},
        // The house at frame 0 is seen from straight in front.
        {24, 0, {83, 42}},
        {25, 0, {237, 42}},
        {26, 0, {237, 158}},
        {27, 0, {83, 158}},
        {28, 0, {111, 63}},
        {29, 0, {209, 63}},
        {30, 0, {209, 137}},
        {31, 0, {111, 137}},
        {32, 0, {160, 13}},
        // Exact halves go toward the centre: 137.5, 152.5, 167.5 and 62.5.
        {43, 0, {160, 137}},
        {48, 0, {153, 118}},
        {49, 0, {167, 118}},
        {43, 125, {160, 63}},
        // The outer cube's first edge in the first frame, and its last frame.
        {0, 0, {221, 57}},
        {1, 0, {199, 26}},
        {0, 199, {196, 40}},
        // The middle cube at frame 125 turned a quarter and a half.
        {8, 125, {115, 55}},
        {9, 125, {115, 145}},
        // The last frame of the house.
        {57, 199, {195, 163}},
        {32, 199, {64, 93}},
    };
    const VertexPaths paths;
    for (const Expected& c : cases) {
        const ScreenPoint got = paths.position(c.vertex, c.frame);
        EXPECT_EQ(got.x, c.at.x) << "vertex " << c.vertex << " frame " << c.frame;
        EXPECT_EQ(got.y, c.at.y) << "vertex " << c.vertex << " frame " << c.frame;
    }
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(paths.position(0, frame).x, 221 - frame) << "frame " << frame;
    }
}

TEST(VertexPaths, MiddleCubeAtFrame125CoversTheSamePointsAsAtFrame0) {
    const VertexPaths paths;
    std::set<std::pair<int, int>> at_0;
    std::set<std::pair<int, int>> at_125;
    for (int v = kMiddleCubeFirst; v < kMiddleCubeFirst + 8; ++v) {
        at_0.insert({paths.position(v, 0).x, paths.position(v, 0).y});
        at_125.insert({paths.position(v, 125).x, paths.position(v, 125).y});
    }
    EXPECT_EQ(at_0.size(), 8u);
    EXPECT_EQ(at_0, at_125);
}

TEST(VertexPaths, ExactHalvesAreExactlyTheKnownOnes) {
    // (vertex, frame, axis 0 = x / 1 = y)
    const std::set<std::tuple<int, int, int>> expected_halves = {
        {43, 0, 1}, {44, 0, 1},   {47, 0, 1},   {48, 0, 0},
        {49, 0, 0}, {43, 125, 1}, {44, 125, 1}, {47, 125, 1},
    };
    std::set<std::tuple<int, int, int>> halves;
    double closest_other = 1.0;
    double farthest_half = 0.0;
    for (int v = 0; v < kVertexCount; ++v) {
        for (int f = 0; f < kSceneFrames; ++f) {
            const ExactPoint p = project_vertex(v, f);
            const double values[2] = {p.x, p.y};
            for (int axis = 0; axis < 2; ++axis) {
                const double from_half =
                    std::abs(std::abs(values[axis] - std::trunc(values[axis])) - 0.5);
                if (from_half < 1e-6) {
                    halves.insert({v, f, axis});
                    farthest_half = std::max(farthest_half, from_half);
                } else {
                    closest_other = std::min(closest_other, from_half);
                }
            }
        }
    }
    EXPECT_EQ(halves, expected_halves);
    // The tolerance of a millionth decides nothing by a hair: the halves lie
    // within rounding noise of 0.5 and the nearest other value (1.6e-5 off)
    // more than ten tolerances away.
    EXPECT_LT(farthest_half, 1e-9);
    EXPECT_GT(closest_other, 1e-5);
}

TEST(VertexPaths, RoundingTowardTheCentre) {
    const std::pair<double, int> cases[] = {
        {37.5, 37},  {-7.5, -7},    {-37.5, -37}, {37.4999999999, 37}, {-0.5, 0},
        {37.51, 38}, {-37.51, -38}, {2.49, 2},    {-2.6, -3},          {0.0, 0},
    };
    for (const auto& [value, rounded] : cases) {
        EXPECT_EQ(round_toward_centre(value), rounded) << value;
    }
}

TEST(VertexPaths, BlockLayoutAndValueRanges) {
    const VertexPaths paths;
    const std::vector<uint16_t>& words = paths.words();
    ASSERT_EQ(words.size(), 23200u);
    // Lookup of vertex k at frame f: x is word 400k + f, y word 400k + 200 + f.
    EXPECT_EQ(words[400 * 32 + 199], 64);
    EXPECT_EQ(words[400 * 32 + 200 + 199], 93);
    uint16_t min_x = 0xFFFF, max_x = 0, min_y = 0xFFFF, max_y = 0;
    for (int v = 0; v < kVertexCount; ++v) {
        for (int f = 0; f < kSceneFrames; ++f) {
            const ScreenPoint p = paths.position(v, f);
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
        }
    }
    EXPECT_EQ(min_x, 63);
    EXPECT_EQ(max_x, 257);
    EXPECT_EQ(min_y, 4);
    EXPECT_EQ(max_y, 197);
}

}  // namespace
}  // namespace lanterns::vectors
