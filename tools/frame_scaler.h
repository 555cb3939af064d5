// Frames of video (8-bit Y'CbCr planes, as decoders give them) brought down
// to the working size and converted to RGB, in whole numbers alone, so that
// the command (from FFmpeg's decoders) and the page (from the browser's)
// give the same bytes from the same decoded planes.
//
// Each plane is averaged by area onto the output's grid: an output pixel is
// the mean of the source pixels under it, each weighted by how much of it
// lies under (weights in 1/65536 down, then 1/32768 across, rounded once between
// the passes and once at the end). Chroma planes, smaller by their
// subsampling, are laid over the same picture, so that they are brought to
// the output's grid the same way (spread, where they are smaller than it).
// Then each pixel goes to RGB by BT.601 in 8-bit fixed point (limited range,
// or full where the frame says so), clamped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/stroke_window.h"

namespace lanterns::tools {

// Video is brought down to this many rows (or columns, whichever are
// fewer); the window shows 190 rows of 183 pixels.
inline constexpr int kWorkingSide = 480;

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The size a frame of `width` x `height` is brought to: its shorter side
// kWorkingSide (the other rounded, half up), or as it is when it is no
// larger.
FrameSize working_size(int width, int height);

// One decoded frame's planes. The chroma planes are the luma's size shifted
// right by their subsampling, rounded up; `chroma_step` 2 for chroma stored
// as pairs (NV12: `cb` at the pairs, `cr` one byte further).
struct YuvFrame {
    int width = 0;  // of the luma plane
    int height = 0;
    int chroma_shift_x = 1;  // log2 of the chroma subsampling across
    int chroma_shift_y = 1;  // and down
    const uint8_t* y = nullptr;
    size_t y_stride = 0;
    const uint8_t* cb = nullptr;
    size_t cb_stride = 0;
    const uint8_t* cr = nullptr;
    size_t cr_stride = 0;
    int chroma_step = 1;
    bool full_range = false;
    double pixel_aspect = 1;
};

class FrameScaler {
  public:
    // The frame at `size` as RGB; its pixel aspect follows the scaling. The
    // view holds until the next call.
    PixelView scale(const YuvFrame& frame, FrameSize size);

  private:
    struct Plane {
        const uint8_t* data;
        size_t stride;
        int step;
        int width;
        int height;
    };
    void resample(const Plane& plane, FrameSize size, std::vector<uint8_t>& out);

    std::vector<uint32_t> sums_;  // a row of a plane brought down, in 1/65536
    std::vector<uint16_t> row_;   // and rounded to 1/256
    std::vector<uint8_t> y_, cb_, cr_;
    std::vector<uint8_t> rgb_;
};

}  // namespace lanterns::tools
