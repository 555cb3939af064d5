// Feeds the fuzzer's bytes to the readers of what an image file says beside
// its pixels, and to the checks that come before any decoding. The first
// byte chooses:
//   0  a TIFF structure (EXIF's payload, a TIFF file's header and tags),
//      read for its orientation, profile and size; the orientation then
//      turns a small image;
//   1  a WebP file's chunks, after "RIFF", a size and "WEBP";
//   2  the first bytes of a file, told a still image or not (an animated
//      PNG's chunks walked), after the PNG signature;
//   3  a whole still image of the kind the second byte picks (WebP, GIF,
//      BMP, TIFF), whose header's size is checked against the limits before
//      FFmpeg's decoder gets it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/image_metadata.h"

namespace {

using namespace lanterns;

std::vector<uint8_t> after(std::string prefix, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

void read_tags(const uint8_t* data, size_t size) {
    images::ImageMetadata metadata;
    images::read_tiff_tags(std::span<const uint8_t>(data, size), metadata);
    const tools::RgbImage image{3, 2, std::vector<uint8_t>(18, 7)};
    const tools::RgbImage turned = images::oriented(image, metadata.orientation);
    if (turned.rgb.size() != image.rgb.size() || turned.width * turned.height != 6)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t* rest = data + 2;
    const size_t rest_size = size - 2;
    switch (data[0] % 4) {
        case 0:
            read_tags(data + 1, size - 1);
            break;
        case 1:
            (void)images::webp_metadata(
                after(std::string("RIFF\0\0\0\0WEBP", 12), rest, rest_size));
            break;
        case 2:
            (void)images::is_still_image(after("\x89PNG\r\n\x1A\n", rest, rest_size));
            break;
        default: {
            static const std::string kHeads[] = {std::string("RIFF\0\0\0\0WEBPVP8X", 16), "GIF89a",
                                                 "BM", std::string("II*\0", 4),
                                                 std::string("MM\0*", 4)};
            const std::string& head = kHeads[data[1] % 5];
            (void)images::decode_rgb_image(after(head, rest, rest_size), "fuzz");
            break;
        }
    }
    return 0;
}
