// The two lens tables checked against known values: sizes, pairs per band of
// 20 rows, the outline row by row, the texel sequences along the
// centre row and column, the top rows, row 50, and the offset ranges.
#include "lenses/lens_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace lanterns::lenses {
namespace {

struct LensFigures {
    std::string name;
    LensGeometry geometry;
    size_t pairs;
    std::vector<int> pairs_per_band;  // destination rows 40..59, 60..79, ... 140..159
    // Largest |x| in the rows |y| = 25, 27 and 32, where the lenses differ.
    int width_at_25, width_at_27, width_at_32;
    int u_limit, v_limit;  // U and V run over -limit..limit
    uint32_t source_min, source_max;
};

std::vector<LensFigures> lens_figures() {
    return {
        {"left",
         kLeftLens,
         10141,
         {898, 1896, 2220, 2226, 1922, 979},
         50,
         49,
         46,
         193,
         92,
         36081,
         271759},
        {"right",
         kRightLens,
         10153,
         {898, 1902, 2220, 2226, 1928, 979},
         51,
         50,
         47,
         97,
         185,
         70519,
         544201},
    };
}

// Largest |x| by |y|, as both lenses share it outside rows 25, 27 and 32.
std::vector<int> shared_outline() {
    std::vector<int> width(57);
    const std::vector<std::pair<int, int>> last_row_of_width = {
        {9, 56},  {14, 55}, {17, 54}, {20, 53}, {22, 52}, {24, 51}, {26, 50}, {28, 49}, {30, 48},
        {31, 47}, {33, 46}, {34, 45}, {36, 44}, {37, 43}, {38, 42}, {39, 41}, {40, 40}, {41, 39},
        {42, 38}, {43, 37}, {44, 36}, {45, 34}, {46, 33}, {47, 32}, {48, 30}, {49, 28}, {50, 27},
        {51, 25}, {52, 22}, {53, 20}, {54, 17}, {55, 14}, {56, 9}};
    int row = 0;
    for (const auto& [last_row, w] : last_row_of_width) {
        while (row <= last_row) width[row++] = w;
    }
    return width;
}

void PrintTo(const LensFigures& figures, std::ostream* out) {
    *out << figures.name;
}

class LensFiguresTest : public ::testing::TestWithParam<LensFigures> {};

TEST_P(LensFiguresTest, SizesBandsOutlineAndRanges) {
    const LensFigures& figures = GetParam();
    const std::vector<LensPixel> pixels = build_lens_pixels(figures.geometry);
    ASSERT_EQ(pixels.size(), figures.pairs);

    std::vector<int> bands(6, 0);
    std::map<int, std::vector<int>> columns_by_row;
    int u_min = 0, u_max = 0, v_min = 0, v_max = 0;
    uint32_t source_min = UINT32_MAX, source_max = 0;
    for (const LensPixel& pixel : pixels) {
        bands[(kDiscCentreRow + pixel.y - 40) / 20] += 1;
        columns_by_row[pixel.y].push_back(pixel.x);
        u_min = std::min(u_min, pixel.u);
        u_max = std::max(u_max, pixel.u);
        v_min = std::min(v_min, pixel.v);
        v_max = std::max(v_max, pixel.v);
        source_min = std::min(source_min, source_offset(figures.geometry, pixel));
        source_max = std::max(source_max, source_offset(figures.geometry, pixel));
    }
    EXPECT_EQ(bands, figures.pairs_per_band);
    EXPECT_EQ(u_min, -figures.u_limit);
    EXPECT_EQ(u_max, figures.u_limit);
    EXPECT_EQ(v_min, -figures.v_limit);
    EXPECT_EQ(v_max, figures.v_limit);
    EXPECT_EQ(source_min, figures.source_min);
    EXPECT_EQ(source_max, figures.source_max);

    // Destination order, each destination once.
    for (size_t i = 1; i < pixels.size(); ++i) {
        ASSERT_LT(destination_offset(figures.geometry, pixels[i - 1]),
                  destination_offset(figures.geometry, pixels[i]));
    }

    // Every row y = -56..56 is the one unbroken run -w..w.
    std::vector<int> outline = shared_outline();
    outline[25] = figures.width_at_25;
    outline[27] = figures.width_at_27;
    outline[32] = figures.width_at_32;
    ASSERT_EQ(columns_by_row.size(), 113u);
    for (const auto& [y, columns] : columns_by_row) {
        const int w = outline[std::abs(y)];
        std::vector<int> run(2 * w + 1);
        for (int i = 0; i < 2 * w + 1; ++i) run[i] = i - w;
        EXPECT_EQ(columns, run) << "row y = " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(BothLenses, LensFiguresTest, ::testing::ValuesIn(lens_figures()),
                         [](const auto& param_info) { return param_info.param.name; });

// A run of U or V values along a row (x from `first`) or a column (y from
// `first`) of one lens.
struct TexelRun {
    std::string what;
    LensGeometry geometry;
    bool along_row;
    int fixed;  // the row's y or the column's x
    int first;
    bool of_u;
    std::vector<int> values;
};

const std::vector<int> kCoarseAxis = {
    0,  2,  4,  6,  8,  10,  12,  14,  16,  18,  20,  22,  24,  27,  29,  31,  33,  35,  37,
    40, 42, 44, 46, 49, 51,  53,  56,  58,  60,  63,  65,  68,  70,  73,  76,  78,  81,  84,
    87, 90, 93, 96, 99, 102, 106, 109, 113, 117, 121, 125, 130, 135, 140, 146, 153, 162, 174};
const std::vector<int> kFineAxis = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15,
                                    16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 32,
                                    33, 34, 35, 37, 38, 39, 41, 42, 44, 45, 47, 48, 50, 51, 53,
                                    55, 57, 59, 61, 63, 65, 68, 70, 73, 77, 81, 87};

// The centre rows and columns start at x or y = 0, so they also pin the
// disc centre to the texel (0, 0) in both lenses.
std::vector<TexelRun> texel_runs() {
    return {
        {"left centre row U", kLeftLens, true, 0, 0, true, kCoarseAxis},
        {"left centre row V", kLeftLens, true, 0, 0, false, std::vector<int>(57, 0)},
        {"right centre column V", kRightLens, false, 0, 0, false, kCoarseAxis},
        {"left centre column V", kLeftLens, false, 0, 0, false, kFineAxis},
        {"right centre row U", kRightLens, true, 0, 0, true, kFineAxis},
        {"left top row U",
         kLeftLens,
         true,
         -56,
         -9,
         true,
         {-79, -62, -51, -43, -33, -26, -18, -11, -4, 0, 4, 11, 18, 26, 33, 43, 51, 62, 79}},
        {"left top row V",
         kLeftLens,
         true,
         -56,
         -9,
         false,
         {-92, -90, -89, -89, -88, -88, -87, -87, -87, -87, -87, -87, -87, -88, -88, -89, -89, -90,
          -92}},
        {"right top row U",
         kRightLens,
         true,
         -56,
         -9,
         true,
         {-41, -31, -26, -21, -17, -13, -9, -6, -2, 0, 2, 6, 9, 13, 17, 21, 26, 31, 41}},
        {"left row 50 U", kLeftLens, true, 50, 0, true, {0,  2,  6,  10,  13,  17,  21,  25, 29, 33,
                                                         37, 41, 45, 49,  53,  59,  63,  67, 72, 79,
                                                         84, 89, 97, 102, 112, 123, 136, 160}},
    };
}

// The texels along the run, in order; 9999 where a pixel is missing.
std::vector<int> texels_along(const std::vector<LensPixel>& pixels, const TexelRun& run) {
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(run.values.size()); ++i) {
        const int x = run.along_row ? run.first + i : run.fixed;
        const int y = run.along_row ? run.fixed : run.first + i;
        const auto it = std::find_if(pixels.begin(), pixels.end(),
                                     [&](const LensPixel& p) { return p.x == x && p.y == y; });
        found.push_back(it == pixels.end() ? 9999 : (run.of_u ? it->u : it->v));
    }
    return found;
}

void PrintTo(const TexelRun& run, std::ostream* out) {
    *out << run.what;
}

class TexelRunTest : public ::testing::TestWithParam<TexelRun> {};

TEST_P(TexelRunTest, MatchesTheGivenSequence) {
    const TexelRun& run = GetParam();
    EXPECT_EQ(texels_along(build_lens_pixels(run.geometry), run), run.values);
}

INSTANTIATE_TEST_SUITE_P(BothLenses, TexelRunTest, ::testing::ValuesIn(texel_runs()),
                         [](const auto& param_info) {
                             std::string name = param_info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Two runs where only the ends and the trend are pinned: V along the right
// lens's top row (symmetric, rising to the middle), and V along row 50 of the
// left lens (flat, then rising to the rim).
TEST(LensGeometry, RightTopRowAndLeftRow50RiseTowardsTheRim) {
    TexelRun right_top{"", kRightLens, true, -56, -9, false, std::vector<int>(19)};
    const std::vector<int> top = texels_along(build_lens_pixels(kRightLens), right_top);
    EXPECT_EQ(top.front(), -185);
    EXPECT_EQ(top[9], -174);
    EXPECT_EQ(top.back(), -185);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(top[i], top[18 - i]);
        EXPECT_LE(top[i], top[i + 1]);
    }

    TexelRun left_row_50{"", kLeftLens, true, 50, 0, false, std::vector<int>(28)};
    const std::vector<int> row = texels_along(build_lens_pixels(kLeftLens), left_row_50);
    for (int x = 0; x <= 7; ++x) EXPECT_EQ(row[x], 65) << x;
    EXPECT_GT(row[8], 65);
    for (int x = 8; x < 27; ++x) EXPECT_LE(row[x], row[x + 1]) << x;
    EXPECT_EQ(row[27], 74);
}

}  // namespace
}  // namespace lanterns::lenses
