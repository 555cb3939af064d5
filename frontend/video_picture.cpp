#include "frontend/video_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "frontend/text_render.h"

namespace lanterns::frontend {

namespace {

// BT.709 luma weights and the chroma scale factors 2 (1 - Kb), 2 (1 - Kr).
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;
constexpr double kCbScale = 2.0 * (1.0 - kKb);
constexpr double kCrScale = 2.0 * (1.0 - kKr);

// Limited range: luma 16..235, chroma 16..240 around 128.
struct YuvExact {
    double y, cb, cr;
};

YuvExact bt709_exact(uint8_t red, uint8_t green, uint8_t blue) {
    const double luma = kKr * red + kKg * green + kKb * blue;  // 0..255
    return {16.0 + luma * 219.0 / 255.0, 128.0 + (blue - luma) / kCbScale * 224.0 / 255.0,
            128.0 + (red - luma) / kCrScale * 224.0 / 255.0};
}

uint8_t round_to_8bit(double value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// For each frame column or row, the picture column or row under it.
std::vector<int> source_positions(int frame_size, int picture_size) {
    std::vector<int> positions(frame_size);
    for (int i = 0; i < frame_size; ++i) {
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
    const YuvExact exact = bt709_exact(red, green, blue);
    return {round_to_8bit(exact.y), round_to_8bit(exact.cb), round_to_8bit(exact.cr)};
}

void scale_yuv420_bt709(const RgbPicture& picture, int width, int height, Plane luma, Plane cb,
                        Plane cr) {
    // Convert each picture pixel once; chroma stays unrounded until it is
    // averaged over the frame pixels a sample covers.
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> luma8(count);
    std::vector<double> cb_exact(count);
    std::vector<double> cr_exact(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* rgb = &picture.rgb8[i * 3];
        const YuvExact exact = bt709_exact(rgb[0], rgb[1], rgb[2]);
        luma8[i] = round_to_8bit(exact.y);
        cb_exact[i] = exact.cb;
        cr_exact[i] = exact.cr;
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
        const size_t row1 =
            static_cast<size_t>(rows[std::min(2 * j + 1, height - 1)]) * picture.width;
        uint8_t* out_cb = cb.data + static_cast<ptrdiff_t>(j) * cb.stride;
        uint8_t* out_cr = cr.data + static_cast<ptrdiff_t>(j) * cr.stride;
        for (int i = 0; i < chroma_width; ++i) {
            const int column0 = columns[2 * i];
            const int column1 = columns[std::min(2 * i + 1, width - 1)];
            const size_t covered[4] = {row0 + column0, row0 + column1, row1 + column0,
                                       row1 + column1};
            double sum_cb = 0;
            double sum_cr = 0;
            for (const size_t at : covered) {
                sum_cb += cb_exact[at];
                sum_cr += cr_exact[at];
            }
            out_cb[i] = round_to_8bit(sum_cb / 4);
            out_cr[i] = round_to_8bit(sum_cr / 4);
        }
    }
}

}  // namespace lanterns::frontend
