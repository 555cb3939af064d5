// A latched image as the pixels of a video frame: what a person sees (the DAC
// colours of mode 13h, or the text render), enlarged by nearest neighbour to
// the frame's size, as 8-bit RGB or as BT.709 4:2:0 luma and chroma planes.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/latched_image.h"

namespace lanterns::frontend {

// The picture at its own resolution: 320x200 for mode 13h, 640x400 for text.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb8;  // width x height x (red, green, blue)
};

RgbPicture picture_rgb8(const machine::LatchedImage& image);

// One 8-bit plane of a frame: `stride` bytes from one row to the next.
struct Plane {
    uint8_t* data = nullptr;
    int stride = 0;
};

// Fills a `width` x `height` packed RGB frame: every frame pixel takes the
// colour of the picture pixel under it, so each is a sharp block.
void scale_rgb24(const RgbPicture& picture, int width, int height, Plane rgb);

// Limited-range BT.709 values of one colour, as an encoder stores them.
struct Yuv8 {
    uint8_t y = 0;
    uint8_t cb = 0;
    uint8_t cr = 0;
};
Yuv8 rgb8_to_bt709(uint8_t red, uint8_t green, uint8_t blue);

// Fills the luma plane (`width` x `height`) and the two chroma planes (half
// width and half height, rounded up). A chroma sample is the mean of the
// chroma of the 2x2 frame pixels it covers, so it sits at their centre.
void scale_yuv420_bt709(const RgbPicture& picture, int width, int height, Plane luma, Plane cb,
                        Plane cr);

}  // namespace lanterns::frontend
