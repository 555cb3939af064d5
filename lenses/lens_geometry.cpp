#include "lenses/lens_geometry.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace lanterns::lenses {

namespace {

constexpr double kSphereRadius = 55.0;
constexpr double kEyeDistance = 267.0;
// The outline is a disc of radius 267 x 55 / sqrt(267^2 - 55^2), about 56.2;
// no texel projects further out than 56 pixels from the centre.
constexpr int kDiscRadius = 56;
constexpr int kDiscSide = 2 * kDiscRadius + 1;
constexpr int kQuarterTurnTenths = 900;

struct Texel {
    int u;
    int v;
};

// Indexed [y + 56][x + 56].
using PixelMap = std::array<std::array<std::optional<Texel>, kDiscSide>, kDiscSide>;

double radians_from_tenths(int count, int step_tenths) {
    return count * step_tenths * std::numbers::pi / 1800.0;
}

// The pixel, relative to the disc centre, nearest to where the surface point
// at (longitude, latitude) projects.
std::array<int, 2> project(double longitude, double latitude) {
    const double x = kSphereRadius * std::cos(latitude) * std::sin(longitude);
    const double y = kSphereRadius * std::sin(latitude);
    const double z = kSphereRadius * std::cos(latitude) * std::cos(longitude);
    const double scale = kEyeDistance / (kEyeDistance - z);
    return {static_cast<int>(std::floor(x * scale + 0.5)),
            static_cast<int>(std::floor(y * scale + 0.5))};
}

void enter_mirrored(PixelMap& map, int x, int y, Texel texel) {
    for (const int sx : {1, -1}) {
        for (const int sy : {1, -1}) {
            map[kDiscRadius + sy * y][kDiscRadius + sx * x] = Texel{sx * texel.u, sy * texel.v};
        }
    }
}

}  // namespace

std::vector<LensPixel> build_lens_pixels(const LensGeometry& geometry) {
    // One quadrant (x, y >= 0); the first texel to reach a pixel keeps it.
    PixelMap quadrant{};
    for (int v = 0; v * geometry.latitude_step_tenths <= kQuarterTurnTenths; ++v) {
        const double latitude = radians_from_tenths(v, geometry.latitude_step_tenths);
        for (int u = 0; u * geometry.longitude_step_tenths <= kQuarterTurnTenths; ++u) {
            const double longitude = radians_from_tenths(u, geometry.longitude_step_tenths);
            const auto [x, y] = project(longitude, latitude);
            std::optional<Texel>& entry = quadrant[kDiscRadius + y][kDiscRadius + x];
            if (!entry) entry = Texel{u, v};
        }
    }

    // The other three quadrants mirror it; pixels on an axis keep their
    // texel, whose U or V is 0 there.
    PixelMap disc{};
    for (int y = 0; y <= kDiscRadius; ++y) {
        for (int x = 0; x <= kDiscRadius; ++x) {
            if (const std::optional<Texel>& entry = quadrant[kDiscRadius + y][kDiscRadius + x]) {
                enter_mirrored(disc, x, y, *entry);
            }
        }
    }

    std::vector<LensPixel> pixels;
    for (int y = -kDiscRadius; y <= kDiscRadius; ++y) {
        for (int x = -kDiscRadius; x <= kDiscRadius; ++x) {
            if (const std::optional<Texel>& entry = disc[kDiscRadius + y][kDiscRadius + x]) {
                pixels.push_back(LensPixel{x, y, entry->u, entry->v});
            }
        }
    }
    return pixels;
}

}  // namespace lanterns::lenses
