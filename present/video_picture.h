// A latched image as the pixels of a video frame: what a person sees (the DAC
// colours of mode 13h, or the text render), enlarged to the frame's size, as
// 8-bit RGB or as BT.709 4:2:0 luma and chroma planes.
//
// At 1600x1200 and its whole multiples every frame pixel takes the colour of
// the picture pixel under it, so a mode 13h pixel is a sharp block (5x6 at
// 1600x1200) and a pixel of the 640x400 text render 2.5x3. Any other size is
// drawn as the window's sharp scaling draws it (picture_scaler.h): a
// whole-number prescale, a smooth fit into the largest 4:3 rectangle, black
// bars around it.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/latched_image.h"
#include "present/bt709.h"
#include "present/picture_scaler.h"
#include "present/screen_argb.h"

namespace lanterns::present {

// One 8-bit plane of a frame: `stride` bytes from one row to the next.
struct Plane {
    uint8_t* data = nullptr;
    int stride = 0;
};

// Limited-range BT.709 values of one colour, as an encoder stores them.
struct Yuv8 {
    uint8_t y = 0;
    uint8_t cb = 0;
    uint8_t cr = 0;
};
Yuv8 rgb8_to_bt709(uint8_t red, uint8_t green, uint8_t blue);

// Paints frames of one size, keeping its working space from one frame to the
// next.
class FramePainter {
  public:
    FramePainter(int width, int height);

    // A packed RGB frame.
    void paint_rgb24(const machine::LatchedImage& image, Plane rgb);
    // The luma plane (width x height) and the two chroma planes (half width
    // and half height, rounded up). A chroma sample is the mean of the chroma
    // of the 2x2 frame pixels it covers, so it sits at their centre.
    void paint_yuv420_bt709(const machine::LatchedImage& image, Plane luma, Plane cb, Plane cr);

  private:
    // Which picture pixels lie under the frame's: for each frame row the
    // picture row, and along a row the runs of frame columns that show one
    // picture column, or whose chroma samples cover the same two.
    struct Run {
        int source = 0;
        int length = 0;
    };
    struct ChromaRun {
        int column0 = 0;
        int column1 = 0;
        int length = 0;
    };
    struct Layout {
        int picture_width = 0;
        int picture_height = 0;
        std::vector<Run> column_runs;
        std::vector<ChromaRun> chroma_runs;
        std::vector<int> rows;
    };
    static Layout make_layout(int width, int height, int picture_width, int picture_height);
    // The picture at its own resolution, 8-bit RGB; returns its layout.
    const Layout& take_picture(const machine::LatchedImage& image);
    // The picture's luma, rounded, and chroma in fixed point.
    const Layout& take_yuv_picture(const machine::LatchedImage& image);
    // Chroma row j from the fixed-point chroma of the picture; `above` is the
    // row before it, copied when both cover the same picture rows.
    void paint_chroma_row(const Layout& at, int j, uint8_t* out, const uint8_t* above,
                          const std::vector<int32_t>& chroma_fixed) const;

    // Mode 13h in whole blocks (block_width_ x block_height_ frame pixels a
    // pixel): each DAC entry converted once, runs of equal pixels filled,
    // each block row painted once and copied.
    bool paints_blocks(const machine::LatchedImage& image) const;
    void paint_blocks_rgb24(const machine::LatchedImage& image, Plane rgb);
    void paint_blocks_yuv420(const machine::LatchedImage& image, Plane luma, Plane cb, Plane cr);

    // Any other size: the window's sharp scaling into 32-bit pixels, then
    // converted.
    const uint32_t* scale_sharp(const machine::LatchedImage& image);
    void paint_sharp_rgb24(const machine::LatchedImage& image, Plane rgb);
    void paint_sharp_yuv420(const machine::LatchedImage& image, Plane luma, Plane cb, Plane cr);

    int width_;
    int height_;
    bool sharp_;
    int block_width_ = 0;  // 0: the picture's pixels are not whole blocks
    int block_height_ = 0;
    // For each chroma column of a block row, the two picture columns it covers.
    std::vector<std::pair<int, int>> chroma_columns_;
    Layout graphics_;
    Layout text_;
    std::vector<uint8_t> rgb8_;
    std::vector<uint8_t> luma8_;
    std::vector<int32_t> cb_fixed_;
    std::vector<int32_t> cr_fixed_;
    ArgbPicture argb_;
    PictureScaler scaler_;
    std::vector<uint32_t> scaled_;
};

}  // namespace lanterns::present
