// The two globes: fixed pixel mappings from a disc on the screen to the tiled
// picture, worked out once in double precision so that a frame does no
// geometry at all.
//
// Each lens is a sphere of radius 55 carrying the picture as its map
// (longitude along the picture's columns, latitude along its rows), seen in
// perspective from 267 pixels in front of its centre. A texel (U, V) is the
// point at longitude U x longitude step and latitude V x latitude step; it
// lands on the pixel nearest to its projection. Where several texels reach one
// pixel the first one in (V, U) order keeps it. There is deliberately no test
// of whether a point faces the eye: texels from behind the outline fill rim
// pixels that no front texel reaches.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::lenses {

struct LensGeometry {
    // Angle steps per texel, in tenths of a degree (exact integers, so the
    // loop bounds "step x count <= 90 degrees" need no floating compare).
    int longitude_step_tenths;
    int latitude_step_tenths;
    // The disc centre's column in the work frame (its row is always 100).
    int centre_column;
    // The tiled-picture texel that the disc centre shows, relative to the
    // lens's origin.
    int source_column;
    int source_row;
};

// 2.5 texels per degree across, 1.25 down; the right lens the other way round.
inline constexpr LensGeometry kLeftLens{4, 8, 80, 320, 120};
inline constexpr LensGeometry kRightLens{8, 4, 240, 160, 240};

inline constexpr int kDiscCentreRow = 100;
inline constexpr int kFrameWidth = 320;
inline constexpr int kTiledWidth = 1280;

// One pixel of a disc, relative to the disc centre (x right, y down), and the
// texel it shows, relative to the source centre (U right, V down).
struct LensPixel {
    int x;
    int y;
    int u;
    int v;
};

// Every pixel of the disc, row by row from the top, left to right.
std::vector<LensPixel> build_lens_pixels(const LensGeometry& geometry);

inline uint32_t destination_offset(const LensGeometry& geometry, const LensPixel& pixel) {
    return static_cast<uint32_t>((kDiscCentreRow + pixel.y) * kFrameWidth + geometry.centre_column +
                                 pixel.x);
}

inline uint32_t source_offset(const LensGeometry& geometry, const LensPixel& pixel) {
    return static_cast<uint32_t>((geometry.source_row + pixel.v) * kTiledWidth +
                                 geometry.source_column + pixel.u);
}

}  // namespace lanterns::lenses
