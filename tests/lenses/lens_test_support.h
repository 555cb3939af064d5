// What the lens tests share: a synthetic picture, the tiled picture and the
// screen of one lens frame worked out independently of the program.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lenses/lens_geometry.h"
#include "machine/latched_image.h"

namespace lanterns::testing {

// A picture with no pixel of colour 0 or 64, so that seams and background
// can be told from it; it changes along both axes.
inline uint8_t picture_pixel(int x, int y) {
    const int value = 1 + (x * 7 + y * 3 + (x / 16) * (y / 16)) % 250;
    return static_cast<uint8_t>(value == 64 ? 65 : value);
}

// Byte (row, column) of the tiled picture built from picture_pixel.
inline uint8_t tiled_pixel(int row, int column) {
    if (column % 640 < 5 || row % 480 >= 478) return 0;
    return picture_pixel(column % 640, row % 480);
}

struct FrameOrigins {
    int left_column, left_row, right_column, right_row;
};

// The whole screen of a lens frame: colour 64 with both discs drawn from
// the origins.
class LensScreens {
  public:
    std::array<uint8_t, machine::kScreenBytes> at(const FrameOrigins& origins) const {
        std::array<uint8_t, machine::kScreenBytes> screen;
        screen.fill(64);
        draw(screen, lenses::kLeftLens, left_, origins.left_column, origins.left_row);
        draw(screen, lenses::kRightLens, right_, origins.right_column, origins.right_row);
        return screen;
    }

  private:
    static void draw(std::array<uint8_t, machine::kScreenBytes>& screen,
                     const lenses::LensGeometry& geometry,
                     const std::vector<lenses::LensPixel>& pixels, int column, int row) {
        for (const lenses::LensPixel& pixel : pixels) {
            screen[lenses::destination_offset(geometry, pixel)] = tiled_pixel(
                row + geometry.source_row + pixel.v, column + geometry.source_column + pixel.u);
        }
    }

    std::vector<lenses::LensPixel> left_ = lenses::build_lens_pixels(lenses::kLeftLens);
    std::vector<lenses::LensPixel> right_ = lenses::build_lens_pixels(lenses::kRightLens);
};

}  // namespace lanterns::testing
