// The video scaler against independent formulas: area averages in exact
// fractions, BT.601 in floating point, the working size by its rule.
#include "tools/frame_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lanterns::tools {
namespace {

TEST(FrameScalerTest, WorkingSizeBringsTheShorterSideTo480RoundingTheOtherHalfUp) {
    struct Case {
        int width, height;
        FrameSize want;
    };
    const Case cases[] = {
        {1920, 1080, {853, 480}},
        {1080, 1920, {480, 853}},
        {640, 480, {640, 480}},
        {300, 200, {300, 200}},
        {962, 481, {960, 480}},
        {481, 481, {480, 480}},
        // 1441 x 480 / 960 = 720.5 rounds up.
        {1441, 960, {721, 480}},
        {16384, 500, {15729, 480}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(working_size(test.width, test.height), test.want)
            << test.width << "x" << test.height;
}

// The exact area average of `plane` (width x height) at output (x, y) of
// `to`, in levels.
double area_average(const std::vector<uint8_t>& plane, int width, int height, FrameSize to, int x,
                    int y) {
    double sum = 0;
    const double sx = static_cast<double>(width) / to.width,
                 sy = static_cast<double>(height) / to.height;
    for (int row = 0; row < height; ++row) {
        const double down =
            std::max(0.0, std::min(row + 1.0, (y + 1) * sy) - std::max(1.0 * row, y * sy));
        if (down == 0) continue;
        for (int column = 0; column < width; ++column) {
            const double across = std::max(
                0.0, std::min(column + 1.0, (x + 1) * sx) - std::max(1.0 * column, x * sx));
            sum += down * across * plane[static_cast<size_t>(row * width + column)];
        }
    }
    return sum / (sx * sy);
}

// Full-range grey planes (chroma 128) make R = G = B = luma, so the scaled
// luma shows itself: within a level of the exact average, down or up.
TEST(FrameScalerTest, PlanesAreAveragedByAreaWithinALevelOfTheExactMean) {
    const int width = 37, height = 23;
    std::vector<uint8_t> luma(width * height), chroma((width + 1) / 2 * ((height + 1) / 2), 128);
    uint32_t seed = 3;
    for (uint8_t& level : luma) {
        seed = seed * 1103515245u + 12345u;
        level = static_cast<uint8_t>(seed >> 24);
    }
    const FrameSize sizes[] = {{16, 10}, {37, 23}, {5, 3}, {1, 1}, {50, 40}};
    FrameScaler scaler;
    for (const FrameSize size : sizes) {
        YuvFrame frame{
            width,         height,         1, 1, luma.data(), width, chroma.data(), (width + 1) / 2,
            chroma.data(), (width + 1) / 2};
        frame.full_range = true;
        const PixelView view = scaler.scale(frame, size);
        ASSERT_EQ(view.width, size.width);
        ASSERT_EQ(view.height, size.height);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const uint8_t* pixel = view.data + y * view.stride_bytes + x * 3;
                const double want = area_average(luma, width, height, size, x, y);
                ASSERT_NEAR(pixel[0], want, 1.0)
                    << size.width << "x" << size.height << " at " << x << "," << y;
                ASSERT_EQ(pixel[0], pixel[1]);
                ASSERT_EQ(pixel[0], pixel[2]);
                if (size == FrameSize{width, height}) {
                    ASSERT_EQ(pixel[0], luma[y * width + x]);
                }
            }
        }
    }
}

// Every Y'CbCr triple on a grid of the 8-bit cube, both ranges, against
// BT.601 in floating point; a flat frame stays flat whatever its size.
TEST(FrameScalerTest, ColoursConvertByBt601WithinALevelInBothRanges) {
    FrameScaler scaler;
    for (const bool full : {false, true}) {
        for (int y = 0; y < 256; y += 5) {
            for (int cb = 0; cb < 256; cb += 15) {
                for (int cr = 0; cr < 256; cr += 15) {
                    const std::vector<uint8_t> luma(6 * 4, static_cast<uint8_t>(y));
                    const std::vector<uint8_t> blue(3 * 2, static_cast<uint8_t>(cb));
                    const std::vector<uint8_t> red(3 * 2, static_cast<uint8_t>(cr));
                    YuvFrame frame{6, 4, 1, 1, luma.data(), 6, blue.data(), 3, red.data(), 3};
                    frame.full_range = full;
                    const PixelView view = scaler.scale(frame, {4, 3});
                    const double l = full ? y : (y - 16) * 255.0 / 219;
                    const double b = (cb - 128) * (full ? 1.0 : 255.0 / 224);
                    const double r = (cr - 128) * (full ? 1.0 : 255.0 / 224);
                    const double want[3] = {l + 1.402 * r, l - 0.344136 * b - 0.714136 * r,
                                            l + 1.772 * b};
                    for (int at = 0; at < 4 * 3; ++at) {
                        for (int channel = 0; channel < 3; ++channel) {
                            ASSERT_NEAR(view.data[at * 3 + channel],
                                        std::clamp(want[channel], 0.0, 255.0), 1.0)
                                << "full " << full << " " << y << "," << cb << "," << cr;
                        }
                    }
                }
            }
        }
    }
}

// Chroma in pairs (NV12) and in planes (I420) of the same picture, and
// odd sizes whose chroma rounds up, give the same bytes.
TEST(FrameScalerTest, ChromaInPairsGivesTheBytesOfChromaInPlanes) {
    const int width = 9, height = 7, chroma_width = 5, chroma_height = 4;
    std::vector<uint8_t> luma(width * height), cb(chroma_width * chroma_height), cr(cb.size()),
        pairs(cb.size() * 2);
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(i * 37);
    for (size_t i = 0; i < cb.size(); ++i) {
        cb[i] = pairs[i * 2] = static_cast<uint8_t>(i * 53);
        cr[i] = pairs[i * 2 + 1] = static_cast<uint8_t>(255 - i * 29);
    }
    FrameScaler planar_scaler, paired_scaler;
    const YuvFrame planar{width,     height,       1,         1,           luma.data(), width,
                          cb.data(), chroma_width, cr.data(), chroma_width};
    YuvFrame paired{width,
                    height,
                    1,
                    1,
                    luma.data(),
                    width,
                    pairs.data(),
                    chroma_width * 2,
                    pairs.data() + 1,
                    chroma_width * 2};
    paired.chroma_step = 2;
    const PixelView a = planar_scaler.scale(planar, {4, 3});
    const PixelView b = paired_scaler.scale(paired, {4, 3});
    EXPECT_EQ(std::vector<uint8_t>(a.data, a.data + 36), std::vector<uint8_t>(b.data, b.data + 36));
    // Pixels twice as tall after the scaling down across.
    EXPECT_DOUBLE_EQ(a.pixel_aspect, (9.0 / 4) / (7.0 / 3));
}

}  // namespace
}  // namespace lanterns::tools
