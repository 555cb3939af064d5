// The page's stand-in for images/ffmpeg_still.cpp, which the page's build
// links in its place: the page has no FFmpeg, and the browser decodes WebP,
// GIF, BMP and TIFF itself (web/site/picture-maker.js); the module decodes
// PNG and JPEG, with the same C++ as the native picture tool.
#include "images/ffmpeg_still.h"

namespace lanterns::images {

Result<RgbaImage> decode_with_ffmpeg(std::span<const uint8_t>, StillFormat format, int64_t) {
    return Failure{std::string("the browser decodes ") + format_name(format) + " images here"};
}

}  // namespace lanterns::images
