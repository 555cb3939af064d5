/*
 * Turns a latched image into opaque 32-bit pixels by one of two routes: graphics pixels are looked
 * up in a colour table built from the image's own DAC, while other modes are drawn by the text
 * renderer and repacked from its RGB bytes.
 */
#include "present/screen_argb.h"

#include <array>
#include <cstddef>

#include "present/dac_colours.h"
#include "present/text_render.h"

namespace lanterns::present {

namespace {

// Alpha is fixed at 0xFF; red 255, green 128, blue 0 gives 0xFFFF8000.
uint32_t argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           blue;
}

}  // namespace

void render_argb(const machine::LatchedImage& image, ArgbPicture& picture) {
    if (image.mode == machine::VideoMode::graphics320x200) {
        const DacColours rgb8 = dac_colours(image.dac6);
        // Packing the 256 colours once leaves a single lookup for each pixel.
        std::array<uint32_t, 256> colours{};
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = argb(rgb8[i].red, rgb8[i].green, rgb8[i].blue);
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
    // Three bytes per pixel, row-major: pixel 2 reads bytes 6, 7 and 8.
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = argb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    }
}

}  // namespace lanterns::present
