/*
 * Guards the size of images and flattens transparency, so that later steps need handle just three
 * opaque bytes a pixel.
 */
#include "tools/rgb_image.h"

namespace lanterns::tools {

Status check_image_size(uint64_t width, uint64_t height) {
    // Sides are tested first, so the product cannot overflow; 10000x6000 just passes.
    if (width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels) {
        return {};
    }
    return Failure{std::to_string(width) + "x" + std::to_string(height) +
                   " pixels, larger than an image that is read (" + std::to_string(kMaxImageSide) +
                   " a side, 60 megapixels in all)"};
}

RgbImage rgb_over_black(int width, int height, std::span<const uint8_t> rgba) {
    RgbImage image{width, height, {}};
    const size_t pixels = rgba.size() / 4;
    image.rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
            image.rgb[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * alpha + 127) / 255);
        }
    }
    return image;
}

}  // namespace lanterns::tools
