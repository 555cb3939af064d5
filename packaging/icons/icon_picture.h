// The application icon, made at build time from a screenshot of the show: one
// shape of the picture (a globe of the lens part) cut out of its background,
// laid on a transparent square and scaled down to each icon size.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "images/image_files.h"

namespace lanterns::packaging {

// 8-bit sRGB with straight (not premultiplied) alpha, four bytes a pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The shape in `region` of `picture`: everything but the background, which
// is the colour of the region's top-left pixel wherever it reaches the
// region's border (so the same colour inside the shape stays). The shape is
// centred on a transparent square a little larger than its longer side.
Result<RgbaImage> cut_out_shape(const tools::RgbImage& picture, Box region);

// `square` scaled to `size` x `size` by the mean of the area each output
// pixel covers, weighted by alpha, so that the transparent background's
// colour does not bleed into the edge. Integer arithmetic throughout.
RgbaImage scale_square(const RgbaImage& square, int size);

// An icon an installed app's launcher may cut to any shape (a circle, a
// rounded square): `square` scaled so that every pixel of its shape lies
// within the centred circle of 40% of `size` in radius, which every such
// cut keeps, on an opaque black square of `size` pixels (a launcher shows
// no transparency there; black is the page's background).
RgbaImage maskable_square(const RgbaImage& square, int size);

// A PNG file of the image, colour type RGBA.
Result<std::vector<uint8_t>> encode_rgba_png(const RgbaImage& image);

}  // namespace lanterns::packaging
