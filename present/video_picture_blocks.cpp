// FramePainter's path for mode 13h at 1600x1200 and its whole multiples, the
// recorder's usual work: every pixel is a block of whole frame pixels, so each
// DAC entry is converted once, a run of equal pixels is one fill, and each
// block row is painted once and copied to the rows below it.
#include <array>
#include <cstddef>
#include <cstring>

#include "present/dac_colours.h"
#include "present/video_picture.h"

namespace lanterns::present {

namespace {

// The end of the run of pixels equal to row[x].
int run_end(const uint8_t* row, int x) {
    int end = x + 1;
    while (end < machine::kScreenWidth && row[end] == row[x]) ++end;
    return end;
}

// Fills `bytes` bytes from `out` on with a pattern of kPatternBytes bytes (a
// whole number of pixels); `room` is how far the row goes on. Most runs are short, so
// while the row leaves room one store of 8 does: bytes past the run are
// written again by the runs after it.
template <size_t kPatternBytes>
void fill(uint8_t* out, size_t bytes, size_t room, const uint8_t* pattern) {
    if (bytes <= kPatternBytes && room >= kPatternBytes) {
        std::memcpy(out, pattern, kPatternBytes);
        return;
    }
    size_t done = 0;
    for (; done + kPatternBytes <= bytes; done += kPatternBytes) {
        std::memcpy(out + done, pattern, kPatternBytes);
    }
    std::memcpy(out + done, pattern, bytes - done);
}

}  // namespace

bool FramePainter::paints_blocks(const machine::LatchedImage& image) const {
    return block_width_ > 0 && image.mode == machine::VideoMode::graphics320x200;
}

void FramePainter::paint_blocks_rgb24(const machine::LatchedImage& image, Plane rgb) {
    // Eight pixels of each colour: a whole number of pixels in 24 bytes.
    constexpr size_t kPatternBytes = 24;
    const DacColours colours = dac_colours(image.dac6);
    std::array<std::array<uint8_t, kPatternBytes>, 256> patterns;
    for (size_t i = 0; i < patterns.size(); ++i) {
        for (size_t k = 0; k < kPatternBytes; k += 3) {
            patterns[i][k] = colours[i].red;
            patterns[i][k + 1] = colours[i].green;
            patterns[i][k + 2] = colours[i].blue;
        }
    }
    const size_t row_bytes = static_cast<size_t>(width_) * 3;
    const size_t pixel_bytes = static_cast<size_t>(block_width_) * 3;
    for (int py = 0; py < machine::kScreenHeight; ++py) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(py) * machine::kScreenWidth];
        uint8_t* first = rgb.data + static_cast<ptrdiff_t>(py) * block_height_ * rgb.stride;
        for (int x = 0; x < machine::kScreenWidth;) {
            const int end = run_end(row, x);
            const size_t at = x * pixel_bytes;
            fill<kPatternBytes>(first + at, (end - x) * pixel_bytes, row_bytes - at,
                                patterns[row[x]].data());
            x = end;
        }
        for (int r = 1; r < block_height_; ++r)
            std::memcpy(first + r * rgb.stride, first, row_bytes);
    }
}
void FramePainter::paint_blocks_yuv420(const machine::LatchedImage& image, Plane luma, Plane cb,
                                       Plane cr) {
    const DacColours colours = dac_colours(image.dac6);
    std::array<bt709::YuvFixed, 256> palette;
    std::array<uint64_t, 256> luma8;  // eight frame pixels of each entry's luma
    std::array<uint8_t, 256> cb8, cr8;
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = bt709::to_fixed(colours[i].red, colours[i].green, colours[i].blue);
        luma8[i] = bt709::round_fixed(palette[i].y) * 0x0101010101010101ull;
        cb8[i] = bt709::round_fixed(palette[i].cb);
        cr8[i] = bt709::round_fixed(palette[i].cr);
    }
    // Blocks are an even number of rows tall, so each chroma row lies in one
    // block row and its sample is the mean of the two columns it covers.
    const int chroma_rows_per_block = block_height_ / 2;
    const size_t chroma_width = static_cast<size_t>(width_) / 2;
    const size_t row_bytes = static_cast<size_t>(width_);
    for (int py = 0; py < machine::kScreenHeight; ++py) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(py) * machine::kScreenWidth];
        uint8_t* first = luma.data + static_cast<ptrdiff_t>(py) * block_height_ * luma.stride;
        for (int x = 0; x < machine::kScreenWidth;) {
            const int end = run_end(row, x);
            const size_t at = static_cast<size_t>(x) * block_width_;
            fill<sizeof(uint64_t)>(first + at, static_cast<size_t>(end - x) * block_width_,
                                   row_bytes - at,
                                   reinterpret_cast<const uint8_t*>(&luma8[row[x]]));
            x = end;
        }
        for (int r = 1; r < block_height_; ++r)
            std::memcpy(first + r * luma.stride, first, row_bytes);
        uint8_t* first_cb =
            cb.data + static_cast<ptrdiff_t>(py) * chroma_rows_per_block * cb.stride;
        uint8_t* first_cr =
            cr.data + static_cast<ptrdiff_t>(py) * chroma_rows_per_block * cr.stride;
        for (size_t i = 0; i < chroma_width; ++i) {
            const uint8_t left = row[chroma_columns_[i].first];
            const uint8_t right = row[chroma_columns_[i].second];
            if (left == right) {
                first_cb[i] = cb8[left];
                first_cr[i] = cr8[left];
                continue;
            }
            first_cb[i] = bt709::round_fixed(2 * (palette[left].cb + palette[right].cb), 2);
            first_cr[i] = bt709::round_fixed(2 * (palette[left].cr + palette[right].cr), 2);
        }
        for (int r = 1; r < chroma_rows_per_block; ++r) {
            std::memcpy(first_cb + r * cb.stride, first_cb, chroma_width);
            std::memcpy(first_cr + r * cr.stride, first_cr, chroma_width);
        }
    }
}

}  // namespace lanterns::present
