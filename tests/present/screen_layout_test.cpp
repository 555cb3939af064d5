// Where the picture goes in a window, and the processor-side scaler that
// draws it there when there is no graphics processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "present/picture_scaler.h"
#include "present/screen_layout.h"

namespace lanterns::present {
namespace {

TEST(ScreenLayout, FitsFourByThreeOrWholeMultiples) {
    struct Case {
        int width, height, source_width, source_height;
        Scaling scaling;
        PixelRect picture;
        int prescale_x, prescale_y;
        bool smooth;
    };
    // In a sharp fit the prescale is the whole part of the enlargement, and smoothing is off only
    // if both axes come out whole. 1920x1080 gives a 1440x1080 picture: 1440 / 320 = 4.5 and 1080
    // / 200 = 5.4 become 4 and 5, with (1920 - 1440) / 2 = 240 to the left. With whole multiples
    // the height comes first: 5 rows each fit into 1080, and 5 x 5/6 = 4.17 rounds to 4 columns,
    // hence 1280x1000. For 3 rows the 2.5 columns round up to 3.
    const Case cases[] = {
        // 4:3 windows are filled; others get bars on two sides.
        {960, 720, 320, 200, Scaling::sharp, {0, 0, 960, 720}, 3, 3, true},
        {1600, 1200, 320, 200, Scaling::sharp, {0, 0, 1600, 1200}, 5, 6, false},
        {1920, 1080, 320, 200, Scaling::sharp, {240, 0, 1440, 1080}, 4, 5, true},
        {800, 1000, 320, 200, Scaling::sharp, {0, 200, 800, 600}, 2, 3, true},
        {960, 720, 640, 400, Scaling::sharp, {0, 0, 960, 720}, 1, 1, true},
        // Whole multiples: the tallest that fits, the width nearest 5:6.
        {1920, 1080, 320, 200, Scaling::integer, {320, 40, 1280, 1000}, 4, 5, false},
        {1600, 1200, 320, 200, Scaling::integer, {0, 0, 1600, 1200}, 5, 6, false},
        {960, 720, 320, 200, Scaling::integer, {0, 60, 960, 600}, 3, 3, false},
        {1920, 1080, 640, 400, Scaling::integer, {320, 140, 1280, 800}, 2, 2, false},
        // Too small for one multiple: a smooth fit instead.
        {320, 240, 640, 400, Scaling::integer, {0, 0, 320, 240}, 1, 1, true},
    };
    for (const Case& c : cases) {
        const ScreenLayout layout =
            layout_screen(c.width, c.height, c.source_width, c.source_height, c.scaling);
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " from " << c.source_width);
        EXPECT_EQ(layout.picture, c.picture);
        EXPECT_EQ(layout.prescale_x, c.prescale_x);
        EXPECT_EQ(layout.prescale_y, c.prescale_y);
        EXPECT_EQ(layout.smooth, c.smooth);
    }
}

TEST(ScreenLayout, DefaultWindowIsAMultipleOf320x240WithRoomAroundIt) {
    struct Case {
        int usable_width, usable_height, width, height;
    };
    // The largest multiple that fits is not what is wanted: 1280x960 would go into 1920x1050, but
    // 960x720 is expected. At 640x480 the window takes the whole usable area and does not drop to
    // 320x240 to leave room.
    const Case cases[] = {
        {1280, 1024, 960, 720},   {1920, 1050, 960, 720}, {2560, 1400, 1280, 960},
        {3840, 2120, 2240, 1680}, {800, 600, 640, 480},   {640, 480, 640, 480},
        {400, 300, 320, 240},
    };
    for (const Case& c : cases) {
        const WindowSize size = default_window_size(c.usable_width, c.usable_height);
        EXPECT_EQ(size.width, c.width) << c.usable_width << "x" << c.usable_height;
        EXPECT_EQ(size.height, c.height) << c.usable_width << "x" << c.usable_height;
    }
}

// Random pictures into windows of many shapes: every output pixel is black
// outside the picture, the exact colour of its source pixel away from the
// borders between source pixels, and a blend of the two or four source
// pixels around it near them.
TEST(PictureScaler, KeepsPixelsExactInsideAndBlendsOnlyNeighboursAtTheirBorders) {
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    ArgbPicture picture{320, 200, std::vector<uint32_t>(64000)};
    for (uint32_t& pixel : picture.pixels) pixel = 0xFF000000u | (random() & 0xFFFFFF);
    // One scaler serves every size and both scalings, so whatever it keeps from one call must not
    // spoil the next, where the layout differs.
    PictureScaler scaler;
    const int sizes[][2] = {{960, 720},   {1000, 600}, {641, 481},
                            {1600, 1200}, {333, 777},  {1920, 1080}};
    for (const Scaling scaling : {Scaling::sharp, Scaling::integer}) {
        for (const auto& size : sizes) {
            const int width = size[0], height = size[1];
            SCOPED_TRACE(::testing::Message() << width << "x" << height);
            const ScreenLayout layout = layout_screen(width, height, 320, 200, scaling);
            const PixelRect& rect = layout.picture;
            // Rows are three pixels longer than the window, which shows whether the scaler steps
            // by the stride it is given or by the width. The filler's top byte is 0x12, so a pixel
            // left unwritten fails both the test for black and the range test on alpha.
            std::vector<uint32_t> out(static_cast<size_t>(width + 3) * height, 0x12345678);
            scaler.scale(picture, layout, out.data(), width, height, width + 3);
            int wrong = 0;
            // Both loops give up once five errors are counted; a broken scaler would otherwise be
            // checked to the last pixel for no further news.
            for (int y = 0; y < height && wrong < 5; ++y) {
                for (int x = 0; x < width && wrong < 5; ++x) {
                    const uint32_t got = out[static_cast<size_t>(y) * (width + 3) + x];
                    if (x < rect.x || y < rect.y || x >= rect.x + rect.width ||
                        y >= rect.y + rect.height) {
                        wrong += got != 0xFF000000u;
                        continue;
                    }
                    // The source pixels that the output pixel's centre lies
                    // in and next to.
                    const double at_x = (x - rect.x + 0.5) * 320 / rect.width - 0.5;
                    // Pixel centres lie at halves, hence the 0.5 added before scaling and taken
                    // off after it. Across a picture 960 wide, column 2 lands at 2.5 / 3 - 0.5 =
                    // 0.33, between source columns 0 and 1.
                    const double at_y = (y - rect.y + 0.5) * 200 / rect.height - 0.5;
                    // The first output column lands below zero, at -0.33 in a picture 960 wide,
                    // and its floor of -1 has to be brought back to 0. At the far edge the last
                    // source pixel serves as its own neighbour.
                    const int x0 = std::clamp(static_cast<int>(std::floor(at_x)), 0, 319);
                    const int y0 = std::clamp(static_cast<int>(std::floor(at_y)), 0, 199);
                    const int x1 = std::min(x0 + 1, 319), y1 = std::min(y0 + 1, 199);
                    for (int channel = 0; channel < 32; channel += 8) {
                        int low = 255, high = 0;
                        for (int sy : {y0, y1}) {
                            for (int sx : {x0, x1}) {
                                const int value = picture.pixels[sy * 320 + sx] >> channel & 255;
                                low = std::min(low, value);
                                high = std::max(high, value);
                            }
                        }
                        const int value = got >> channel & 255;
                        // A blend cannot leave the range of the pixels it mixes, so each channel
                        // must lie between the lowest and highest of the neighbours, ends
                        // included. How far the blend has gone is not tested here.
                        wrong += value < low || value > high;
                    }
                    const int inside_x = (x - rect.x) * 320 / rect.width;
                    const int inside_y = (y - rect.y) * 200 / rect.height;
                    // Interior means that the output pixel and one more on either side fall within
                    // the same source pixel. In a picture 1600 wide, source column 1 covers output
                    // columns 5 to 9, and 6 and 7 are interior: from 6 the tests reach 5 and 8,
                    // while from 8 they reach 10, which belongs to source column 2.
                    const bool interior = (x - rect.x - 1) * 320 / rect.width == inside_x &&
                                          (x - rect.x + 2) * 320 / rect.width == inside_x &&
                                          (y - rect.y - 1) * 200 / rect.height == inside_y &&
                                          (y - rect.y + 2) * 200 / rect.height == inside_y;
                    // Without smoothing there are no blended borders, so the exact colour is
                    // required right up to the edges.
                    if (interior || !layout.smooth)
                        wrong += got != picture.pixels[inside_y * 320 + inside_x];
                }
            }
            EXPECT_EQ(wrong, 0) << (scaling == Scaling::sharp ? "sharp" : "integer");
        }
    }
}

// One output coordinate's two source pixels and the weight of the second in
// 256ths: bilinear sampling of the prescaled picture at the pixel's centre.
struct Sample {
    int first, second;
    uint32_t weight;
};

// Works out the sample without building the prescaled picture: texel positions are divided by
// `prescale` to get back to source pixels. With 320 pixels prescaled by 4 into 1440, output 4
// lands at 4.5 x 1280 / 1440 - 0.5 = 3.5, so texels 3 and 4 give source pixels 0 and 1 at weight
// 128. Output 1 lands at 0.83, where both texels belong to pixel 0 and the weight becomes 0.
Sample sample_at(int i, int output_size, int source_size, int prescale) {
    const int texels = source_size * prescale;
    const double at = (i + 0.5) * texels / output_size - 0.5;
    const int texel = std::clamp(static_cast<int>(std::floor(at)), 0, texels - 1);
    const int next = std::min(texel + 1, texels - 1);
    // Before the first texel's centre there is nothing to the left to blend with. The fraction
    // above the floor would give a weight there, so it is forced to 0.
    const auto weight =
        at < 0 ? 0u : static_cast<uint32_t>(std::lround((at - std::floor(at)) * 256));
    // A fraction just under 1 rounds to 256, which means the second texel alone. It is returned as
    // the first with weight 0, so weights stay within 0 to 255.
    if (weight == 256) return {next / prescale, next / prescale, 0};
    return {texel / prescale, next / prescale, texel / prescale == next / prescale ? 0 : weight};
}

// The two weights add up to 256, so equal bytes come through unchanged and an alpha of 255 stays
// 255. The shift rounds down: 255 and 0 at weight 128 give 127.
uint32_t blend_bytes(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t mixed =
            ((a >> shift & 255) * (256 - weight) + (b >> shift & 255) * weight) >> 8;
        result |= mixed << shift;
    }
    return result;
}

// Sharp scaling pixel for pixel: each row blended across first, then the two
// rows blended down; the fast paths must give exactly this.
TEST(PictureScaler, SharpScalingIsTheSeparableBlendExactly) {
    std::mt19937 random(3);
    PictureScaler scaler;
    // The third number is the source width. The sizes include a picture smaller than its source,
    // 333 wide from 640, and one whose columns are exactly six output pixels each, 1920 from 320
    // in the 2560x1440 window, while its rows still blend.
    const int sizes[][3] = {{1920, 1080, 320}, {1000, 600, 320}, {641, 481, 320},
                            {333, 777, 640},   {1366, 768, 640}, {2560, 1440, 320}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1], source_width = size[2];
        const int source_height = source_width * 5 / 8;
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " from " << source_width);
        ArgbPicture picture{
            source_width, source_height,
            std::vector<uint32_t>(static_cast<size_t>(source_width) * source_height)};
        for (uint32_t& pixel : picture.pixels) pixel = 0xFF000000u | (random() & 0xFFFFFF);
        const ScreenLayout layout =
            layout_screen(width, height, source_width, source_height, Scaling::sharp);
        const PixelRect& rect = layout.picture;
        std::vector<uint32_t> out(static_cast<size_t>(width) * height);
        scaler.scale(picture, layout, out.data(), width, height, width);
        int wrong = 0;
        for (int y = 0; y < rect.height; ++y) {
            const Sample row = sample_at(y, rect.height, source_height, layout.prescale_y);
            for (int x = 0; x < rect.width; ++x) {
                const Sample column = sample_at(x, rect.width, source_width, layout.prescale_x);
                // Blending across must come before blending down, as each pass rounds down. Take
                // the rows 0, 1 and 2, 1 at weight 128 both ways: across first gives 0 and 1, then
                // 0; down first would give 1 and 1, then 1.
                const auto across = [&](int source_row) {
                    const uint32_t* pixels =
                        &picture.pixels[static_cast<size_t>(source_row) * source_width];
                    return blend_bytes(pixels[column.first], pixels[column.second], column.weight);
                };
                const uint32_t expected =
                    blend_bytes(across(row.first), across(row.second), row.weight);
                wrong += out[static_cast<size_t>(y + rect.y) * width + x + rect.x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace lanterns::present
