// Still images in the formats that FFmpeg's own decoders read for the
// picture tool: WebP, GIF (its first frame), BMP and TIFF. The whole file is
// one packet to the format's decoder; the frame comes out as 8-bit RGBA
// (exactly for palette and RGB images, by swscale's accurate path for the
// YUV of lossy WebP).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace lanterns::images {

enum class StillFormat { webp, gif, bmp, tiff };

// The format's name as people know it, for messages.
inline const char* format_name(StillFormat format) {
    switch (format) {
        case StillFormat::webp:
            return "WebP";
        case StillFormat::gif:
            return "GIF";
        case StillFormat::bmp:
            return "BMP";
        case StillFormat::tiff:
            break;
    }
    return "TIFF";
}

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The first frame of the file; `most_pixels` bounds what the decoder may
// allocate. The failure is FFmpeg's reason in words.
Result<RgbaImage> decode_with_ffmpeg(std::span<const uint8_t> bytes, StillFormat format,
                                     int64_t most_pixels);

}  // namespace lanterns::images
