// What a still image's file says about showing it, beside its pixels: the
// EXIF orientation (how the camera was held) and the embedded ICC colour
// profile, read from the structures that carry them (a TIFF structure, as
// EXIF and TIFF files hold it; a WebP file's chunks), and the turn that an
// orientation asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tools/rgb_image.h"

namespace lanterns::images {

struct ImageMetadata {
    int orientation = 1;  // EXIF's 1..8; 1 as stored
    std::vector<uint8_t> icc_profile;
    std::optional<std::pair<uint32_t, uint32_t>> size;  // as the file's header gives it
};

// The orientation, ICC profile and size tags of the first image of a TIFF
// structure (a TIFF file, or EXIF's payload after "Exif\0\0"). Tags that
// are missing or do not fit in `bytes` are left as they are.
void read_tiff_tags(std::span<const uint8_t> tiff, ImageMetadata& metadata);

// A WebP file's canvas size and its ICCP and EXIF chunks.
ImageMetadata webp_metadata(std::span<const uint8_t> file);

// The image turned and mirrored as EXIF orientation `orientation` says, so
// that it shows upright; 1 or an unknown value leaves it as it is.
tools::RgbImage oriented(const tools::RgbImage& image, int orientation);

}  // namespace lanterns::images
