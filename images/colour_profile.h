// Embedded ICC colour profiles: the colours of an image are converted from
// its profile to sRGB (with lcms2) before anything else is done with them,
// as browsers show them, so that a wide-gamut photograph keeps its colours.
#pragma once

#include <cstdint>
#include <span>

#include "tools/rgb_image.h"

namespace lanterns::images {

// A profile that cannot be read, or that is not one for RGB, leaves the
// image as it is, as browsers leave it.
void convert_to_srgb(std::span<const uint8_t> icc_profile, tools::RgbImage& image);

}  // namespace lanterns::images
