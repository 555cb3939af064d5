// Writes latched images as PNG files: mode 13h as an 8-bit indexed PNG whose
// palette is the DAC, text mode as an RGB render of the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"
#include "machine/latched_image.h"

namespace lanterns::images {

// Each pixel becomes `scale_x` x `scale_y` pixels (1 x 1 is the raw form);
// text mode's 640x400 render is enlarged to the same size, at least its own.
// Written as an output file (files/output_file.h): whole or not at all, and
// never over something that is not a regular file; a failure names the file.
Status write_png(const std::filesystem::path& path, const machine::LatchedImage& image,
                 int scale_x = 1, int scale_y = 1);

// An 8-bit RGB PNG of `width` x `height` pixels, written the same way.
Status write_rgb_png(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> rgb);

}  // namespace lanterns::images
