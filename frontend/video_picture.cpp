/*
 * Turns a latched image into RGB pixels and enlarges them to a video frame, as packed RGB or as
 * limited-range BT.709 4:2:0 planes. The palette or text is resolved first, and both scalers then
 * find their source pixels through the same kind of column and row tables. Colour conversion runs
 * on integer sums with 16 fraction bits, rounded once at the end. The caller owns the frame
 * planes, and nothing is kept between calls.
 */
#include "frontend/video_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "frontend/text_render.h"

namespace lanterns::frontend {

namespace {

// BT.709 luma weights; the chroma scale factors are 2 (1 - Kb), 2 (1 - Kr).
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
// Green takes what red and blue leave, 0.7152, so the three weights sum to 1.
constexpr double kKg = 1.0 - kKr - kKb;

// Limited range: luma 16..235, chroma 16..240 around 128, as fixed-point
// weights of red, green and blue with 16 fraction bits, so that a frame of
// sums costs no floating point and chroma can be averaged before rounding.
constexpr int kFractionBits = 16;
constexpr int32_t fixed(double value) {
    // The cast truncates toward zero, so adding half with the value's own sign rounds to nearest
    // on both sides: -6595.8 becomes -6596.
    return static_cast<int32_t>(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kCbScale = 224.0 / 255.0 / (2.0 * (1.0 - kKb));
constexpr double kCrScale = 224.0 / 255.0 / (2.0 * (1.0 - kKr));
// These come to 11966, 40254 and 4064. White gives 255 * 56284, about 219.0005 in fixed point, and
// with the offset of 16 rounds to 235.
constexpr int32_t kLuma[3] = {fixed(kLumaScale * kKr), fixed(kLumaScale* kKg),
                              fixed(kLumaScale* kKb)};
// The weights nearly cancel (-6596, -22189, 28784), so greys stay at 128, while pure blue reaches
// 128 + 255 * 28784 / 65536, which rounds to 240.
constexpr int32_t kCb[3] = {fixed(-kCbScale * kKr), fixed(-kCbScale* kKg),
                            fixed(kCbScale*(1.0 - kKb))};
constexpr int32_t kCr[3] = {fixed(kCrScale * (1.0 - kKr)), fixed(-kCrScale* kKg),
                            fixed(-kCrScale* kKb)};
constexpr int32_t kLumaOffset = 16 << kFractionBits;
constexpr int32_t kChromaOffset = 128 << kFractionBits;

struct YuvFixed {
    int32_t y, cb, cr;  // with kFractionBits fraction bits
};

YuvFixed bt709_fixed(const uint8_t* rgb) {
    return {kLumaOffset + kLuma[0] * rgb[0] + kLuma[1] * rgb[1] + kLuma[2] * rgb[2],
            kChromaOffset + kCb[0] * rgb[0] + kCb[1] * rgb[1] + kCb[2] * rgb[2],
            kChromaOffset + kCr[0] * rgb[0] + kCr[1] * rgb[1] + kCr[2] * rgb[2]};
}

// Rounds a sum of 2^extra_bits fixed-point values to their mean, 8 bits.
uint8_t round_fixed(int32_t value, int extra_bits = 0) {
    // One shift undoes both the fraction bits and the summing: four values need extra_bits = 2, so
    // 2^17 is added as the half and the shift is 18. Four chroma values of at most about 240 << 16
    // stay far below the int32_t limit.
    const int shift = kFractionBits + extra_bits;
    return static_cast<uint8_t>((value + (1 << (shift - 1))) >> shift);
}

// For each frame column or row, the picture column or row under it.
std::vector<int> source_positions(int frame_size, int picture_size) {
    std::vector<int> positions(frame_size);
    for (int i = 0; i < frame_size; ++i) {
        // Rounding down keeps each index below picture_size: for 1600 columns over 320, i = 4
        // gives 0, i = 5 gives 1 and i = 1599 gives 319. The product is taken in 64 bits so that
        // it cannot overflow an int.
        positions[i] = static_cast<int>(static_cast<int64_t>(i) * picture_size / frame_size);
    }
    return positions;
}

}  // namespace

RgbPicture picture_rgb8(const machine::LatchedImage& image) {
    if (image.mode == machine::VideoMode::text80x25) {
        return {kTextRenderWidth, kTextRenderHeight, render_text_rgb8(image)};
    }
    RgbPicture picture{machine::kScreenWidth, machine::kScreenHeight,
                       std::vector<uint8_t>(machine::kScreenBytes * 3)};
    uint8_t* out = picture.rgb8.data();
    for (const uint8_t index : image.pixels) {
        for (int c = 0; c < 3; ++c) *out++ = machine::dac6_to_rgb8(image.dac6[index * 3 + c]);
    }
    return picture;
}

void scale_rgb24(const RgbPicture& picture, int width, int height, Plane rgb) {
    const std::vector<int> columns = source_positions(width, picture.width);
    const std::vector<int> rows = source_positions(height, picture.height);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rgb.data + static_cast<ptrdiff_t>(y) * rgb.stride;
        // Positions never decrease, so frame rows with the same source are neighbours and the row
        // just written can be copied. Stride padding is left alone.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(out, out - rgb.stride, static_cast<size_t>(width) * 3);
            continue;
        }
        const uint8_t* row = &picture.rgb8[static_cast<size_t>(rows[y]) * picture.width * 3];
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + x * 3, row + columns[x] * 3, 3);
        }
    }
}

Yuv8 rgb8_to_bt709(uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t rgb[3] = {red, green, blue};
    // Shares the sums and rounding of the frame conversion, so a flat area of this colour gets
    // these very values: the mean of four equal chroma sums rounds like one of them.
    const YuvFixed value = bt709_fixed(rgb);
    return {round_fixed(value.y), round_fixed(value.cb), round_fixed(value.cr)};
}

void scale_yuv420_bt709(const RgbPicture& picture, int width, int height, Plane luma, Plane cb,
                        Plane cr) {
    // Convert each picture pixel once; chroma stays unrounded until it is
    // averaged over the frame pixels a sample covers.
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> luma8(count);
    std::vector<int32_t> cb_fixed(count);
    std::vector<int32_t> cr_fixed(count);
    for (size_t i = 0; i < count; ++i) {
        const YuvFixed value = bt709_fixed(&picture.rgb8[i * 3]);
        luma8[i] = round_fixed(value.y);
        cb_fixed[i] = value.cb;
        cr_fixed[i] = value.cr;
    }
    const std::vector<int> columns = source_positions(width, picture.width);
    const std::vector<int> rows = source_positions(height, picture.height);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = luma.data + static_cast<ptrdiff_t>(y) * luma.stride;
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(out, out - luma.stride, static_cast<size_t>(width));
            continue;
        }
        const uint8_t* row = &luma8[static_cast<size_t>(rows[y]) * picture.width];
        for (int x = 0; x < width; ++x) out[x] = row[columns[x]];
    }
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    for (int j = 0; j < chroma_height; ++j) {
        const size_t row0 = static_cast<size_t>(rows[2 * j]) * picture.width;
        // With an odd height the last chroma row covers a single frame row, which min pairs with
        // itself: height 5 gives rows 4 and 4 for j = 2. Columns are treated alike below.
        const size_t row1 =
            static_cast<size_t>(rows[std::min(2 * j + 1, height - 1)]) * picture.width;
        uint8_t* out_cb = cb.data + static_cast<ptrdiff_t>(j) * cb.stride;
        uint8_t* out_cr = cr.data + static_cast<ptrdiff_t>(j) * cr.stride;
        for (int i = 0; i < chroma_width; ++i) {
            const size_t column0 = static_cast<size_t>(columns[2 * i]);
            const size_t column1 = static_cast<size_t>(columns[std::min(2 * i + 1, width - 1)]);
            out_cb[i] = round_fixed(cb_fixed[row0 + column0] + cb_fixed[row0 + column1] +
                                        cb_fixed[row1 + column0] + cb_fixed[row1 + column1],
                                    2);
            out_cr[i] = round_fixed(cr_fixed[row0 + column0] + cr_fixed[row0 + column1] +
                                        cr_fixed[row1 + column0] + cr_fixed[row1 + column1],
                                    2);
        }
    }
}

}  // namespace lanterns::frontend
