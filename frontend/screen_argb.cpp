/*
 * Turns a latched image into opaque 32-bit pixels, one value each. A 320x200 graphics image goes
 * through its own palette; an image in another mode is first drawn as RGB text and then packed.
 * Both paths set the picture's size and overwrite every pixel, so a caller can reuse one picture
 * for images of either kind.
 */
#include "frontend/screen_argb.h"

#include <array>
#include <cstddef>

#include "frontend/text_render.h"

namespace lanterns::frontend {

namespace {

// Alpha is always 255: red 0x12, green 0x34, blue 0x56 give 0xFF123456.
uint32_t argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           blue;
}

}  // namespace

void render_argb(const machine::LatchedImage& image, ArgbPicture& picture) {
    if (image.mode == machine::VideoMode::graphics320x200) {
        // Converting the 256 palette entries once leaves a single table lookup per pixel.
        std::array<uint32_t, 256> colours{};
        for (int i = 0; i < 256; ++i) {
            colours[i] = argb(machine::dac6_to_rgb8(image.dac6[i * 3]),
                              machine::dac6_to_rgb8(image.dac6[i * 3 + 1]),
                              machine::dac6_to_rgb8(image.dac6[i * 3 + 2]));
        }
        picture.width = machine::kScreenWidth;
        picture.height = machine::kScreenHeight;
        picture.pixels.resize(machine::kScreenBytes);
        for (int i = 0; i < machine::kScreenBytes; ++i)
            picture.pixels[i] = colours[image.pixels[i]];
        return;
    }
    const std::vector<uint8_t> rgb = render_text_rgb8(image);
    picture.width = kTextRenderWidth;
    picture.height = kTextRenderHeight;
    picture.pixels.resize(static_cast<size_t>(kTextRenderWidth) * kTextRenderHeight);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = argb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    }
}

}  // namespace lanterns::frontend
