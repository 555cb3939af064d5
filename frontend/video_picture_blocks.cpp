// FramePainter's path for mode 13h at 1600x1200 and its whole multiples, the
// recorder's usual work: every pixel is a block of whole frame pixels, so each
// DAC entry is converted once, a run of equal pixels is one fill, and each
// block row is painted once and copied to the rows below it.
#include <array>
#include <cstddef>
#include <cstring>

#include "frontend/dac_colours.h"
#include "frontend/video_picture.h"

namespace lanterns::frontend {

namespace {

// The end of the run of pixels equal to row[x].
int run_end(const uint8_t* row, int x) {
    int end = x + 1;
    while (end < machine::kScreenWidth && row[end] == row[x]) ++end;
    return end;
}

}  // namespace

bool FramePainter::paints_blocks(const machine::LatchedImage& image) const {
    return block_width_ > 0 && image.mode == machine::VideoMode::graphics320x200;
}

void FramePainter::paint_blocks_rgb24(const machine::LatchedImage& image, Plane rgb) {
    const DacColours colours = dac_colours(image.dac6);
    const size_t row_bytes = static_cast<size_t>(width_) * 3;
    for (int py = 0; py < machine::kScreenHeight; ++py) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(py) * machine::kScreenWidth];
        uint8_t* first = rgb.data + static_cast<ptrdiff_t>(py) * block_height_ * rgb.stride;
        uint8_t* out = first;
        for (int x = 0; x < machine::kScreenWidth;) {
            const int end = run_end(row, x);
            const Rgb8 colour = colours[row[x]];
            for (int k = (end - x) * block_width_; k > 0; --k, out += 3) {
                out[0] = colour.red;
                out[1] = colour.green;
                out[2] = colour.blue;
            }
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
    std::array<uint8_t, 256> luma8;
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = bt709::to_fixed(colours[i].red, colours[i].green, colours[i].blue);
        luma8[i] = bt709::round_fixed(palette[i].y);
    }
    // Blocks are an even number of rows tall, so each chroma row lies in one
    // block row and its sample is the mean of the two columns it covers.
    const int chroma_rows_per_block = block_height_ / 2;
    const size_t chroma_width = static_cast<size_t>(width_ + 1) / 2;
    for (int py = 0; py < machine::kScreenHeight; ++py) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(py) * machine::kScreenWidth];
        uint8_t* first = luma.data + static_cast<ptrdiff_t>(py) * block_height_ * luma.stride;
        for (int x = 0; x < machine::kScreenWidth;) {
            const int end = run_end(row, x);
            std::memset(first + x * block_width_, luma8[row[x]],
                        static_cast<size_t>(end - x) * block_width_);
            x = end;
        }
        for (int r = 1; r < block_height_; ++r) {
            std::memcpy(first + r * luma.stride, first, static_cast<size_t>(width_));
        }
        uint8_t* first_cb =
            cb.data + static_cast<ptrdiff_t>(py) * chroma_rows_per_block * cb.stride;
        uint8_t* first_cr =
            cr.data + static_cast<ptrdiff_t>(py) * chroma_rows_per_block * cr.stride;
        uint8_t* out_cb = first_cb;
        uint8_t* out_cr = first_cr;
        for (const ChromaRun& run : graphics_.chroma_runs) {
            const bt709::YuvFixed& left = palette[row[run.column0]];
            const bt709::YuvFixed& right = palette[row[run.column1]];
            const size_t length = static_cast<size_t>(run.length);
            std::memset(out_cb, bt709::round_fixed(2 * (left.cb + right.cb), 2), length);
            std::memset(out_cr, bt709::round_fixed(2 * (left.cr + right.cr), 2), length);
            out_cb += length;
            out_cr += length;
        }
        for (int r = 1; r < chroma_rows_per_block; ++r) {
            std::memcpy(first_cb + r * cb.stride, first_cb, chroma_width);
            std::memcpy(first_cr + r * cr.stride, first_cr, chroma_width);
        }
    }
}

}  // namespace lanterns::frontend
