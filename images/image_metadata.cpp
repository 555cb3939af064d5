#include "images/image_metadata.h"

#include <algorithm>
#include <optional>
#include <string>

namespace lanterns::images {

namespace {

constexpr uint16_t kWidthTag = 256, kHeightTag = 257, kOrientationTag = 274;
constexpr uint16_t kIccProfileTag = 34675;
// TIFF's integer types: unsigned and signed bytes, shorts and longs.
constexpr uint16_t kByteType = 1, kShortType = 3, kLongType = 4, kSignedByteType = 6,
                   kSignedShortType = 8, kSignedLongType = 9;

// Numbers of a TIFF structure in its own byte order; 0 past its end.
struct TiffReader {
    std::span<const uint8_t> bytes;
    bool little = true;

    bool fits(uint64_t at, uint64_t count) const { return at + count <= bytes.size(); }
    // Within the bytes, a place is within size_t (32 bits in the page's build).
    uint32_t byte(uint64_t at) const { return fits(at, 1) ? bytes[static_cast<size_t>(at)] : 0; }
    uint32_t u16(uint64_t at) const {
        if (!fits(at, 2)) return 0;
        return little ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
    }
    uint32_t u32(uint64_t at) const {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
    // The first value of an entry of any integer type, held in the entry
    // itself (where one value of each of them fits); none for other types
    // and for negative values.
    std::optional<uint32_t> integer(uint64_t entry) const {
        const uint32_t type = u16(entry + 2);
        if (u32(entry + 4) == 0) return std::nullopt;  // no value
        const uint64_t at = entry + 8;
        switch (type) {
            case kByteType:
                return fits(at, 1) ? std::optional<uint32_t>(byte(at)) : std::nullopt;
            case kSignedByteType:
                if (!fits(at, 1) || byte(at) >= 0x80) return std::nullopt;
                return byte(at);
            case kShortType:
                return u16(at);
            case kSignedShortType:
                if (u16(at) >= 0x8000) return std::nullopt;
                return u16(at);
            case kLongType:
                return u32(at);
            case kSignedLongType:
                if (u32(at) >= 0x80000000u) return std::nullopt;
                return u32(at);
            default:
                return std::nullopt;
        }
    }
};

// Does no bounds check: the caller makes sure that four bytes follow `at`. The top byte is widened
// first because shifting a value over 127 by 24 would overflow an int.
uint32_t u32_little(std::span<const uint8_t> bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint32_t u24_little(std::span<const uint8_t> bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
}

}  // namespace

void read_tiff_tags(std::span<const uint8_t> tiff, ImageMetadata& metadata) {
    if (tiff.size() < 8) return;
    TiffReader reader{tiff, tiff[0] == 'I'};
    if ((tiff[0] != 'I' && tiff[0] != 'M') || tiff[1] != tiff[0] || reader.u16(2) != 42) return;
    const uint32_t directory = reader.u32(4);
    const uint32_t entries = reader.u16(directory);
    uint32_t width = 0, height = 0;
    for (uint32_t i = 0; i < entries && reader.fits(directory + 2 + 12ull * (i + 1), 0); ++i) {
        const uint64_t entry = directory + 2 + 12ull * i;
        const uint32_t tag = reader.u16(entry), type = reader.u16(entry + 2);
        const uint32_t count = reader.u32(entry + 4);
        const std::optional<uint32_t> number = reader.integer(entry);
        if (tag == kOrientationTag && number) {
            // Whatever integer type a camera stored it as; 1 to 8 are turns.
            metadata.orientation = *number <= 8 ? static_cast<int>(*number) : 0;
        } else if (tag == kWidthTag && number) {
            width = *number;
        } else if (tag == kHeightTag && number) {
            height = *number;
        } else if (tag == kIccProfileTag && type != kShortType && count > 4) {
            // Bytes held elsewhere: the entry gives their offset.
            const uint32_t offset = reader.u32(entry + 8);
            if (reader.fits(offset, count))
                metadata.icc_profile.assign(tiff.begin() + offset, tiff.begin() + offset + count);
        }
    }
    if (width > 0 && height > 0) metadata.size = std::pair{width, height};
}

ImageMetadata webp_metadata(std::span<const uint8_t> file) {
    ImageMetadata metadata;
    // RIFF, size, WEBP, then chunks: a four-letter name, a size, the data,
    // padded to an even length.
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string name(file.begin() + at, file.begin() + at + 4);
        const uint32_t size = u32_little(file, at + 4);
        const size_t data = at + 8;
        // The loop condition keeps `data` within the file, so the subtraction cannot go below
        // zero. A chunk that runs past the end stops the walk, and what earlier chunks gave is
        // kept.
        if (size > file.size() - data) break;
        const auto chunk = file.subspan(data, size);
        if (name == "ICCP") {
            metadata.icc_profile.assign(chunk.begin(), chunk.end());
        } else if (name == "EXIF") {
            // Some writers keep EXIF's own "Exif\0\0" in front.
            const bool marked = chunk.size() >= 6 && chunk[0] == 'E' && chunk[1] == 'x';
            // Offsets inside the TIFF structure count from its own first byte, so the marker has
            // to be cut off first.
            read_tiff_tags(chunk.subspan(marked ? 6 : 0), metadata);
        } else if (name == "VP8X" && size >= 10) {
            // Each side is stored less one in 24 bits: 1919 means 1920. This canvas size replaces
            // one already found, while the two bitstream chunks below only fill a gap.
            metadata.size = std::pair{u24_little(chunk, 4) + 1, u24_little(chunk, 7) + 1};
        } else if (name == "VP8 " && size >= 10 && !metadata.size) {
            // The low 14 bits are the side and the top two a scaling hint: 0x4280 gives 0x0280, or
            // 640.
            metadata.size = std::pair{(chunk[6] | chunk[7] << 8) & 0x3FFFu,
                                      (chunk[8] | chunk[9] << 8) & 0x3FFFu};
        } else if (name == "VP8L" && size >= 5 && !metadata.size) {
            // Past the signature byte come 14 bits of width less one, then 14 bits of height less
            // one.
            const uint32_t bits = u32_little(chunk, 1);
            metadata.size = std::pair{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
        }
        // An odd chunk has one padding byte that its size leaves out: data at 20 with size 5 leads
        // to 26.
        at = data + size + (size & 1);
    }
    return metadata;
}

tools::RgbImage oriented(const tools::RgbImage& image, int orientation) {
    if (orientation < 2 || orientation > 8) return image;
    const int width = image.width, height = image.height;
    const bool turned = orientation >= 5;  // a quarter turn: width and height trade places
    tools::RgbImage out{turned ? height : width, turned ? width : height, {}};
    out.rgb.resize(image.rgb.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = width - 1 - x;
                    break;  // mirrored
                case 3:
                    sx = width - 1 - x;
                    sy = height - 1 - y;
                    break;  // half a turn
                case 4:
                    sy = height - 1 - y;
                    break;  // mirrored upside down
                case 5:
                    sx = y;
                    sy = x;
                    break;  // mirrored along the diagonal
                case 6:
                    sx = y;
                    sy = height - 1 - x;
                    break;  // a quarter turn clockwise
                case 7:
                    sx = width - 1 - y;
                    sy = height - 1 - x;
                    break;
                default:
                    sx = width - 1 - y;
                    sy = x;
                    break;  // 8: anticlockwise
            }
            const size_t from = (static_cast<size_t>(sy) * width + sx) * 3;
            const size_t to = (static_cast<size_t>(y) * out.width + x) * 3;
            std::copy_n(image.rgb.begin() + from, 3, out.rgb.begin() + to);
        }
    }
    return out;
}

}  // namespace lanterns::images
