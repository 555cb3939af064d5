/*
 * Turns a latched text screen into packed RGB, cell by cell, by looking up each glyph's bits in
 * the font and each colour in the converted DAC table. The returning overload only supplies a
 * fresh buffer to the other.
 */
#include "present/text_render.h"

#include "present/console_font.h"
#include "present/dac_colours.h"

namespace lanterns::present {

std::vector<uint8_t> render_text_rgb8(const machine::LatchedImage& image) {
    std::vector<uint8_t> rgb;
    render_text_rgb8(image, rgb);
    return rgb;
}

void render_text_rgb8(const machine::LatchedImage& image, std::vector<uint8_t>& rgb) {
    rgb.resize(kTextRenderWidth * kTextRenderHeight * 3);
    const DacColours rgb8 = dac_colours(image.dac6);
    for (int row = 0; row < machine::kTextRows; ++row) {
        for (int column = 0; column < machine::kTextColumns; ++column) {
            const machine::TextCell cell = image.text[row * machine::kTextColumns + column];
            // The attribute's low nibble is the foreground colour, bits 4..6
            // the background; both index the first 16 DAC entries.
            const int colours[2] = {(cell.attribute >> 4) & 7, cell.attribute & 15};
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = kConsoleFont8x16[cell.character * 16 + y];
                uint8_t* out = &rgb[((row * 16 + y) * kTextRenderWidth + column * 8) * 3];
                for (int x = 0; x < 8; ++x) {
                    // The glyph's high bit is its leftmost pixel, and a set bit picks the
                    // foreground. Attribute 0x1E draws set bits in DAC entry 14 and clear bits in
                    // entry 1.
                    const Rgb8& colour = rgb8[colours[(bits >> (7 - x)) & 1]];
                    *out++ = colour.red;
                    *out++ = colour.green;
                    *out++ = colour.blue;
                }
            }
        }
    }
}

}  // namespace lanterns::present
