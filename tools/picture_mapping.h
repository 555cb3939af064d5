// Turning any image into a picture file: scale and crop it to 640x480, map
// every pixel to the nearest colour of the picture palette in Oklab, with
// error diffusion (serpentine Floyd-Steinberg in Oklab) when asked for.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/colour.h"
#include "tools/rgb_image.h"

namespace lanterns::tools {

struct LinearImage {
    int width = 0;
    int height = 0;
    std::vector<LinearRgb> pixels;
};

enum class Framing {
    fill,  // cover all of 640x480, cropping what sticks out, centred
    fit,   // show the whole image, centred, on palette colour 0
};

// Scales to 640x480 in linear light with a tent filter as wide as a source
// pixel or an output pixel, whichever is larger. Rows of the image are
// decoded to linear light as they are needed, so a large photograph costs
// little more than its own bytes.
LinearImage frame_to_picture(const RgbImage& image, Framing framing);

// One palette index a pixel, nearest in Oklab; with `diffuse`, each pixel's
// error (clamped, so that colours the palette lacks do not smear) is carried
// on to its neighbours.
std::vector<uint8_t> map_to_palette(const LinearImage& image, bool diffuse);

// Mean Oklab distance between the image and its palette indices: pixel by
// pixel, and between means of light over 3x3 squares, which is closer to what
// an eye sees of a dithered picture.
struct ColourError {
    double per_pixel = 0;
    double over_3x3 = 0;
};
ColourError mean_colour_error(const LinearImage& image, std::span<const uint8_t> indices);

// The header that the tools write: "LNTP", then the width 640 and the height
// 480 as 16-bit little-endian numbers. The programs read and discard it.
extern const std::array<uint8_t, 8> kPictureHeader;

// Header followed by the 307200 indices.
std::vector<uint8_t> picture_file_bytes(std::span<const uint8_t> indices);

// The whole way from an image to a picture file, as `lanterns picture` and
// the page both take it: framed, mapped to the palette, with its header; and
// how far the mapped picture is from the image.
struct MadePicture {
    std::vector<uint8_t> file;
    ColourError error;
};
MadePicture make_picture_file(const RgbImage& image, Framing framing, bool diffuse);

}  // namespace lanterns::tools
