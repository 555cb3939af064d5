/*
 * Enlarges a latched image to a fixed frame size, as packed RGB or as luma and chroma planes. The
 * constructor works out once which picture pixel lies under each frame pixel; each paint call then
 * picks the sharp path, the block path or the run-based path here. The last first brings the
 * picture to its own resolution in the member buffers, then walks the layout's runs and copies
 * rows that repeat. Those buffers are overwritten by the next picture, so a painter handles one
 * frame at a time.
 */
#include "present/video_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "present/dac_colours.h"
#include "present/screen_layout.h"
#include "present/text_render.h"
#include "present/video_size.h"

namespace lanterns::present {

namespace {

using bt709::round_fixed;
using bt709::YuvFixed;

YuvFixed bt709_fixed(const uint8_t* rgb) {
    return bt709::to_fixed(rgb[0], rgb[1], rgb[2]);
}

// Writes `length` copies of `value` from `out` on; returns the end of the
// run. Runs are short, so while the row leaves room it writes 8 bytes at
// once: those past the run are written again by the runs after it.
uint8_t* fill_run(uint8_t* out, const uint8_t* row_end, uint8_t value, int length) {
    // The room check keeps the 8-byte store inside the row; near the right edge memset writes the
    // exact length. Runs have to be painted from left to right, or the surplus bytes would
    // overwrite finished pixels.
    if (length <= 8 && row_end - out >= 8) {
        const uint64_t bytes = value * 0x0101010101010101ull;
        std::memcpy(out, &bytes, 8);
    } else {
        std::memset(out, value, static_cast<size_t>(length));
    }
    return out + length;
}

}  // namespace

Yuv8 rgb8_to_bt709(uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t rgb[3] = {red, green, blue};
    const YuvFixed value = bt709_fixed(rgb);
    return {round_fixed(value.y), round_fixed(value.cb), round_fixed(value.cr)};
}

// Integer division maps each frame position down to a picture position, and neighbours with the
// same result merge into one run. For 1600 frame columns over 320 picture columns every run is 5
// long; over 640 the lengths alternate 3, 2, because x * 640 / 1600 gives 0, 0, 0, 1, 1.
FramePainter::Layout FramePainter::make_layout(int width, int height, int picture_width,
                                               int picture_height) {
    Layout layout{picture_width, picture_height, {}, {}, {}};
    for (int x = 0; x < width; ++x) {
        const int source = x * picture_width / width;
        if (layout.column_runs.empty() || layout.column_runs.back().source != source) {
            layout.column_runs.push_back({source, 0});
        }
        ++layout.column_runs.back().length;
    }
    for (int i = 0; i < (width + 1) / 2; ++i) {
        const int column0 = 2 * i * picture_width / width;
        // An odd width leaves the last chroma sample with one frame column, so the clamp makes it
        // count that column twice. At 1600 over 320, samples 0 to 4 cover columns (0,0), (0,0),
        // (0,1), (1,1), (1,1), which gives runs of 2, 1 and 2.
        const int column1 = std::min(2 * i + 1, width - 1) * picture_width / width;
        if (layout.chroma_runs.empty() || layout.chroma_runs.back().column0 != column0 ||
            layout.chroma_runs.back().column1 != column1) {
            layout.chroma_runs.push_back({column0, column1, 0});
        }
        ++layout.chroma_runs.back().length;
    }
    for (int y = 0; y < height; ++y) layout.rows.push_back(y * picture_height / height);
    return layout;
}

FramePainter::FramePainter(int width, int height)
    : width_(width),
      height_(height),
      sharp_(exact_multiple(VideoSize{width, height}) == 0),
      graphics_(make_layout(width, height, machine::kScreenWidth, machine::kScreenHeight)),
      text_(make_layout(width, height, kTextRenderWidth, kTextRenderHeight)) {
    // block_width_ stays 0 unless both sides divide evenly, and paints_blocks relies on that to
    // refuse the block path. 1600x1200 gives blocks of 5x6, where chroma column 2 covers frame
    // columns 4 and 5, so picture columns 0 and 1.
    if (!sharp_ && width % machine::kScreenWidth == 0 && height % machine::kScreenHeight == 0) {
        block_width_ = width / machine::kScreenWidth;
        block_height_ = height / machine::kScreenHeight;
        for (int i = 0; i < width / 2; ++i) {
            chroma_columns_.emplace_back(2 * i / block_width_, (2 * i + 1) / block_width_);
        }
    }
}

// Fills rgb8_ and returns the layout that matches its resolution; the two have to be used
// together, since the row and column indices in one layout do not fit the other picture.
const FramePainter::Layout& FramePainter::take_picture(const machine::LatchedImage& image) {
    if (image.mode == machine::VideoMode::text80x25) {
        rgb8_ = render_text_rgb8(image);
        return text_;
    }
    rgb8_.resize(machine::kScreenBytes * 3);
    const DacColours colours = dac_colours(image.dac6);
    uint8_t* out = rgb8_.data();
    for (const uint8_t index : image.pixels) {
        const Rgb8& colour = colours[index];
        *out++ = colour.red;
        *out++ = colour.green;
        *out++ = colour.blue;
    }
    return graphics_;
}

void FramePainter::paint_rgb24(const machine::LatchedImage& image, Plane rgb) {
    if (sharp_) return paint_sharp_rgb24(image, rgb);
    // The block path takes only mode 13h, so a text screen at an exact multiple goes on to the
    // run-based code below.
    if (paints_blocks(image)) return paint_blocks_rgb24(image, rgb);
    const Layout& at = take_picture(image);
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = rgb.data + static_cast<ptrdiff_t>(y) * rgb.stride;
        // Picture rows never decrease down the frame, so comparing with the row just above finds
        // every repeat. The copy covers the pixels only and leaves any stride padding alone.
        if (y > 0 && at.rows[y] == at.rows[y - 1]) {
            std::memcpy(out, out - rgb.stride, static_cast<size_t>(width_) * 3);
            continue;
        }
        const uint8_t* row = &rgb8_[static_cast<size_t>(at.rows[y]) * at.picture_width * 3];
        for (const Run& run : at.column_runs) {
            const uint8_t* colour = row + run.source * 3;
            for (int k = 0; k < run.length; ++k, out += 3) std::memcpy(out, colour, 3);
        }
    }
}

const FramePainter::Layout& FramePainter::take_yuv_picture(const machine::LatchedImage& image) {
    // Each picture pixel is converted once (in mode 13h each DAC entry once);
    // chroma stays unrounded until it is averaged over the frame pixels a
    // sample covers.
    const bool text = image.mode == machine::VideoMode::text80x25;
    // Only text needs the RGB stage; mode 13h goes from DAC indices straight to fixed point, and
    // rgb8_ is left as it was.
    const Layout& at = text ? take_picture(image) : graphics_;
    const size_t count = static_cast<size_t>(at.picture_width) * at.picture_height;
    luma8_.resize(count);
    cb_fixed_.resize(count);
    cr_fixed_.resize(count);
    const auto keep = [this](size_t i, const YuvFixed& value) {
        // Luma can be rounded now because each frame pixel shows the luma of a single picture
        // pixel, with no averaging to follow.
        luma8_[i] = round_fixed(value.y);
        cb_fixed_[i] = value.cb;
        cr_fixed_[i] = value.cr;
    };
    if (text) {
        for (size_t i = 0; i < count; ++i) keep(i, bt709_fixed(&rgb8_[i * 3]));
        return at;
    }
    const DacColours colours = dac_colours(image.dac6);
    std::array<YuvFixed, 256> palette;
    for (size_t entry = 0; entry < palette.size(); ++entry) {
        const Rgb8& colour = colours[entry];
        palette[entry] = bt709::to_fixed(colour.red, colour.green, colour.blue);
    }
    for (size_t i = 0; i < count; ++i) keep(i, palette[image.pixels[i]]);
    return at;
}

void FramePainter::paint_yuv420_bt709(const machine::LatchedImage& image, Plane luma, Plane cb,
                                      Plane cr) {
    if (sharp_) return paint_sharp_yuv420(image, luma, cb, cr);
    if (paints_blocks(image)) return paint_blocks_yuv420(image, luma, cb, cr);
    const Layout& at = take_yuv_picture(image);
    // Rows under the same picture row are copies of the one before.
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = luma.data + static_cast<ptrdiff_t>(y) * luma.stride;
        if (y > 0 && at.rows[y] == at.rows[y - 1]) {
            std::memcpy(out, out - luma.stride, static_cast<size_t>(width_));
            continue;
        }
        const uint8_t* row = &luma8_[static_cast<size_t>(at.rows[y]) * at.picture_width];
        const uint8_t* row_end = out + width_;
        for (const Run& run : at.column_runs) {
            out = fill_run(out, row_end, row[run.source], run.length);
        }
    }
    // Rounded up, so an odd height still gets a chroma row for its last frame row.
    const int chroma_height = (height_ + 1) / 2;
    for (int j = 0; j < chroma_height; ++j) {
        uint8_t* out_cb = cb.data + static_cast<ptrdiff_t>(j) * cb.stride;
        uint8_t* out_cr = cr.data + static_cast<ptrdiff_t>(j) * cr.stride;
        paint_chroma_row(at, j, out_cb, out_cb - cb.stride, cb_fixed_);
        paint_chroma_row(at, j, out_cr, out_cr - cr.stride, cr_fixed_);
    }
}

void FramePainter::paint_chroma_row(const Layout& at, int j, uint8_t* out, const uint8_t* above,
                                    const std::vector<int32_t>& chroma_fixed) const {
    const int chroma_width = (width_ + 1) / 2;
    const int row0 = at.rows[2 * j];
    const int row1 = at.rows[std::min(2 * j + 1, height_ - 1)];
    // Row j - 1 covers frame rows 2j - 2 and 2j - 1, which both exist whenever row j does, so no
    // clamp is needed here. The j > 0 test comes first because the top row has nothing above it to
    // copy.
    if (j > 0 && row0 == at.rows[2 * j - 2] && row1 == at.rows[2 * j - 1]) {
        std::memcpy(out, above, static_cast<size_t>(chroma_width));
        return;
    }
    const int32_t* top = &chroma_fixed[static_cast<size_t>(row0) * at.picture_width];
    const int32_t* bottom = &chroma_fixed[static_cast<size_t>(row1) * at.picture_width];
    const uint8_t* end = out + chroma_width;
    for (const ChromaRun& run : at.chroma_runs) {
        const int c0 = run.column0;
        const int c1 = run.column1;
        // Four values are summed even when columns or rows coincide, so each picture pixel is
        // weighted by the frame pixels it fills. With columns 0 and 1 and both rows 0, each column
        // counts twice, half the mean.
        out = fill_run(out, end, round_fixed(top[c0] + top[c1] + bottom[c0] + bottom[c1], 2),
                       run.length);
    }
}

}  // namespace lanterns::present
