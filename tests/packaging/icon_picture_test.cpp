// The icon maker: the shape cut out of its background, scaled down without
// the transparent background's colour bleeding in, written as an RGBA PNG.
#include "packaging/icons/icon_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace lanterns::packaging {
namespace {

using Rgb = std::array<uint8_t, 3>;
using Rgba = std::array<uint8_t, 4>;

tools::RgbImage filled(int width, int height, Rgb colour) {
    tools::RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.rgb.insert(image.rgb.end(), colour.begin(), colour.end());
    return image;
}

void paint(tools::RgbImage& image, int x, int y, Rgb colour) {
    std::copy(colour.begin(), colour.end(),
              &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3]);
}

Rgba pixel(const RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr Rgb kGreen{0, 160, 0};
constexpr Rgb kRed{200, 20, 10};

TEST(IconPicture, CutsTheShapeOutOfTheBackgroundThatReachesTheBorder) {
    // A 10x6 red block in a green field, with a green hole inside it.
    tools::RgbImage picture = filled(40, 30, kGreen);
    for (int y = 8; y < 14; ++y)
        for (int x = 12; x < 22; ++x) paint(picture, x, y, kRed);
    paint(picture, 15, 10, kGreen);
    // A red pixel outside the region is not part of the shape.
    paint(picture, 1, 1, kRed);
    const auto square = cut_out_shape(picture, {5, 4, 30, 20});
    ASSERT_TRUE(square) << square.error();
    ASSERT_EQ(square->width, 10);
    ASSERT_EQ(square->height, 10);
    // Centred: two transparent rows above and below the block.
    for (int y = 0; y < 10; ++y) {
        const bool inside = y >= 2 && y < 8;
        EXPECT_EQ(pixel(*square, 0, y)[3], inside ? 255 : 0) << "row " << y;
    }
    EXPECT_EQ(pixel(*square, 0, 2), (Rgba{200, 20, 10, 255}));
    EXPECT_EQ(pixel(*square, 3, 4), (Rgba{0, 160, 0, 255})) << "the enclosed hole stays";

    EXPECT_FALSE(cut_out_shape(filled(8, 8, kGreen), {0, 0, 8, 8}));
    EXPECT_FALSE(cut_out_shape(picture, {30, 0, 20, 10}));
}

TEST(IconPicture, ScalingKeepsColoursAndWeighsByAlpha) {
    // Left half opaque red, right half transparent with a colour of its own.
    RgbaImage square{4, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Rgba colour = x < 2 ? Rgba{200, 20, 10, 255} : Rgba{0, 255, 0, 0};
            square.rgba.insert(square.rgba.end(), colour.begin(), colour.end());
        }
    }
    const RgbaImage one = scale_square(square, 1);
    EXPECT_EQ(pixel(one, 0, 0), (Rgba{200, 20, 10, 128})) << "no green from the transparent half";
    const RgbaImage two = scale_square(square, 2);
    EXPECT_EQ(pixel(two, 0, 1), (Rgba{200, 20, 10, 255}));
    EXPECT_EQ(pixel(two, 1, 1)[3], 0);
    // A ratio that is not whole: each output pixel takes parts of source
    // pixels, and a uniform picture stays exactly uniform.
    RgbaImage uniform{7, 7, {}};
    for (int i = 0; i < 49; ++i) uniform.rgba.insert(uniform.rgba.end(), {90, 60, 30, 255});
    for (int size : {2, 3, 5, 6}) {
        const RgbaImage scaled = scale_square(uniform, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(pixel(scaled, x, y), (Rgba{90, 60, 30, 255}))
                    << size << ": " << x << "," << y;
    }
}

TEST(IconPicture, AMaskableIconKeepsItsShapeInsideTheSafeCircleOnOpaqueBlack) {
    // A shape that fills its square (its corners the farthest out), and one
    // of a single pixel in a corner: both scaled to reach the circle of 40%
    // of the size in radius and no farther.
    RgbaImage full{10, 10, {}};
    for (int i = 0; i < 100; ++i) full.rgba.insert(full.rgba.end(), {200, 20, 10, 255});
    RgbaImage corner{10, 10, std::vector<uint8_t>(400, 0)};
    std::copy_n(Rgba{200, 20, 10, 255}.begin(), 4, corner.rgba.begin());
    for (const RgbaImage* square : {&full, &corner}) {
        const int size = 96;
        const RgbaImage icon = maskable_square(*square, size);
        ASSERT_EQ(icon.width, size);
        double reach = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const Rgba p = pixel(icon, x, y);
                ASSERT_EQ(p[3], 255) << x << "," << y;
                if (p[0] == 0) continue;
                // The pixel's far corner from the centre.
                const double dx = std::max(std::abs(x - size / 2.0), std::abs(x + 1 - size / 2.0));
                const double dy = std::max(std::abs(y - size / 2.0), std::abs(y + 1 - size / 2.0));
                reach = std::max(reach, std::hypot(dx, dy));
            }
        }
        EXPECT_LE(reach, 0.4 * size + 1e-9);
        EXPECT_GE(reach, 0.4 * size - 2) << "the shape is as large as the circle lets it be";
    }
}

TEST(IconPicture, WritesAnRgbaPng) {
    RgbaImage image{2, 1, {200, 20, 10, 255, 0, 255, 0, 0}};
    const auto png = encode_rgba_png(image);
    ASSERT_TRUE(png) << png.error();
    const auto read = images::decode_rgb_image(*png, "icon");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->width, 2);
    EXPECT_EQ(read->height, 1);
    // Read back laid over black: the transparent pixel is black.
    EXPECT_EQ(read->rgb, (std::vector<uint8_t>{200, 20, 10, 0, 0, 0}));
}

}  // namespace
}  // namespace lanterns::packaging
