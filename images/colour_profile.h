// Embedded ICC colour profiles: the colours of an image are converted from
// its profile to sRGB (with lcms2) before anything else is done with them,
// as browsers show them, so that a wide-gamut photograph keeps its colours.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tools/rgb_image.h"

namespace lanterns::images {

// A profile that cannot be read, or that is not one for RGB, leaves the
// image as it is, as browsers leave it.
void convert_to_srgb(std::span<const uint8_t> icc_profile, tools::RgbImage& image);

// CMYK inks (as a CMYK JPEG holds them) to sRGB, row by row: through the
// image's embedded CMYK profile where it has a usable one, as a colour-managed
// viewer shows it; else each colour its ink's complement darkened by the
// black, R = (255 - C)(255 - K) / 255. `inverted` inks (Adobe's files, 255:
// no ink) are read as such either way.
class CmykToSrgb {
  public:
    CmykToSrgb(std::span<const uint8_t> icc_profile, bool inverted);
    CmykToSrgb(CmykToSrgb&&) noexcept;
    ~CmykToSrgb();

    // `width` pixels of four inks to three bytes each.
    void convert_row(const uint8_t* inks, uint8_t* rgb, int width) const;
    // Whether the profile is used (false: the plain formula).
    bool managed() const { return transform_ != nullptr; }

  private:
    struct TransformDelete {
        void operator()(void* transform) const;
    };
    bool inverted_;
    std::unique_ptr<void, TransformDelete> transform_;
};

}  // namespace lanterns::images
