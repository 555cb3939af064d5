#include "images/png_file.h"

#include <algorithm>
#include <vector>

#include "files/output_file.h"
#include "images/image_files.h"
#include "present/dac_colours.h"
#include "present/text_render.h"

namespace lanterns::images {

namespace {

// Nearest-neighbour enlargement of `width` x `height` pixels of `channels`
// bytes to `out_width` x `out_height`: each output pixel takes the pixel
// under it, so a factor that is not whole gives runs of two lengths.
std::vector<uint8_t> enlarge(const uint8_t* pixels, int width, int height, int channels,
                             int out_width, int out_height) {
    std::vector<uint8_t> out(static_cast<size_t>(out_width) * out_height * channels);
    size_t at = 0;
    for (int y = 0; y < out_height; ++y) {
        const uint8_t* row =
            pixels + static_cast<size_t>(y * height / out_height) * width * channels;
        for (int x = 0; x < out_width; ++x) {
            const uint8_t* pixel = row + static_cast<size_t>(x * width / out_width) * channels;
            for (int c = 0; c < channels; ++c) out[at++] = pixel[c];
        }
    }
    return out;
}

}  // namespace

namespace {

// Encodes the rows, indexed when there is a palette, and writes them as an
// output file.
Status write_png_file(const std::filesystem::path& path, const present::DacColours* palette,
                      std::span<const uint8_t> rows, int width, int height) {
    std::vector<std::array<uint8_t, 3>> colours;
    if (palette != nullptr) {
        for (const present::Rgb8& colour : *palette)
            colours.push_back({colour.red, colour.green, colour.blue});
    }
    const auto png = encode_png(width, height, rows, colours);
    if (!png) return Failure{path.string() + ": " + png.error()};
    return files::write_output_file(path, *png);
}

}  // namespace

Status write_png(const std::filesystem::path& path, const machine::LatchedImage& image, int scale_x,
                 int scale_y) {
    if (image.mode == machine::VideoMode::graphics320x200) {
        const int width = machine::kScreenWidth * scale_x;
        const int height = machine::kScreenHeight * scale_y;
        const std::vector<uint8_t> rows = enlarge(image.pixels.data(), machine::kScreenWidth,
                                                  machine::kScreenHeight, 1, width, height);
        const present::DacColours palette = present::dac_colours(image.dac6);
        return write_png_file(path, &palette, rows, width, height);
    }
    // The 640x400 render covers the same 4:3 screen as 320x200, so it is
    // enlarged to the same size, and never made smaller than itself.
    const std::vector<uint8_t> rgb = present::render_text_rgb8(image);
    const int width = std::max(present::kTextRenderWidth, machine::kScreenWidth * scale_x);
    const int height = std::max(present::kTextRenderHeight, machine::kScreenHeight * scale_y);
    const std::vector<uint8_t> rows = enlarge(rgb.data(), present::kTextRenderWidth,
                                              present::kTextRenderHeight, 3, width, height);
    return write_png_file(path, nullptr, rows, width, height);
}

Status write_rgb_png(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> rgb) {
    return write_png_file(path, nullptr, rgb, width, height);
}

}  // namespace lanterns::images
