// FramePainter's path for sizes that are not whole multiples of 1600x1200:
// the window's sharp scaling (PictureScaler) into 32-bit pixels, converted
// to the frame's format. Scaled rows repeat where the prescale's whole
// multiples do, and pixels repeat along a row, so a row equal to the one
// above is copied and a colour is converted once per run.
#include <cstddef>
#include <cstring>

#include "present/screen_layout.h"
#include "present/video_picture.h"

namespace lanterns::present {

namespace {

bt709::YuvFixed argb_to_fixed(uint32_t pixel) {
    return bt709::to_fixed(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                           static_cast<uint8_t>(pixel));
}

// The fixed-point colour of a pixel, converted only when it differs from the
// pixel asked for before.
class LastColour {
  public:
    const bt709::YuvFixed& of(uint32_t pixel) {
        if (pixel != pixel_) {
            pixel_ = pixel;
            value_ = argb_to_fixed(pixel);
        }
        return value_;
    }

  private:
    uint32_t pixel_ = 0xFF000000u;
    bt709::YuvFixed value_ = argb_to_fixed(0xFF000000u);
};

bool same_row(const uint32_t* row, const uint32_t* above, int width) {
    return std::memcmp(row, above, static_cast<size_t>(width) * sizeof(uint32_t)) == 0;
}

}  // namespace

const uint32_t* FramePainter::scale_sharp(const machine::LatchedImage& image) {
    render_argb(image, argb_);
    const ScreenLayout layout =
        layout_screen(width_, height_, argb_.width, argb_.height, Scaling::sharp);
    scaled_.resize(static_cast<size_t>(width_) * height_);
    scaler_.scale(argb_, layout, scaled_.data(), width_, height_, width_);
    return scaled_.data();
}

void FramePainter::paint_sharp_rgb24(const machine::LatchedImage& image, Plane rgb) {
    const uint32_t* pixels = scale_sharp(image);
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width_;
        uint8_t* out = rgb.data + static_cast<ptrdiff_t>(y) * rgb.stride;
        if (y > 0 && same_row(row, row - width_, width_)) {
            std::memcpy(out, out - rgb.stride, static_cast<size_t>(width_) * 3);
            continue;
        }
        for (int x = 0; x < width_; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(row[x] >> 16);
            out[1] = static_cast<uint8_t>(row[x] >> 8);
            out[2] = static_cast<uint8_t>(row[x]);
        }
    }
}

void FramePainter::paint_sharp_yuv420(const machine::LatchedImage& image, Plane luma, Plane cb,
                                      Plane cr) {
    const uint32_t* pixels = scale_sharp(image);
    LastColour colour;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width_;
        uint8_t* out = luma.data + static_cast<ptrdiff_t>(y) * luma.stride;
        if (y > 0 && same_row(row, row - width_, width_)) {
            std::memcpy(out, out - luma.stride, static_cast<size_t>(width_));
            continue;
        }
        for (int x = 0; x < width_; ++x) out[x] = bt709::round_fixed(colour.of(row[x]).y);
    }
    // Sizes are even: chroma sample (i, j) covers frame pixels 2i, 2i + 1 of
    // rows 2j, 2j + 1.
    const int chroma_width = width_ / 2;
    for (int j = 0; j < height_ / 2; ++j) {
        const uint32_t* top = pixels + static_cast<size_t>(2 * j) * width_;
        const uint32_t* bottom = top + width_;
        uint8_t* out_cb = cb.data + static_cast<ptrdiff_t>(j) * cb.stride;
        uint8_t* out_cr = cr.data + static_cast<ptrdiff_t>(j) * cr.stride;
        if (j > 0 && same_row(top, top - 2 * width_, 2 * width_)) {
            std::memcpy(out_cb, out_cb - cb.stride, static_cast<size_t>(chroma_width));
            std::memcpy(out_cr, out_cr - cr.stride, static_cast<size_t>(chroma_width));
            continue;
        }
        for (int i = 0; i < chroma_width; ++i) {
            int32_t sum_cb = 0;
            int32_t sum_cr = 0;
            for (const uint32_t pixel :
                 {top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1]}) {
                const bt709::YuvFixed& value = colour.of(pixel);
                sum_cb += value.cb;
                sum_cr += value.cr;
            }
            out_cb[i] = bt709::round_fixed(sum_cb, 2);
            out_cr[i] = bt709::round_fixed(sum_cr, 2);
        }
    }
}

}  // namespace lanterns::present
