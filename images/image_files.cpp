#include "images/image_files.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "files/input_file.h"
#include "images/colour_profile.h"
#include "images/ffmpeg_still.h"
#include "images/image_metadata.h"

namespace lanterns::images {

namespace {

// The file of such an image even when stored uncompressed at 16 bits a
// channel with alpha, 8 bytes a pixel, with room for its other chunks.
const files::InputLimit kImageFileLimit{512u << 20, "an image of 60 megapixels"};

enum class ImageKind { png, jpeg, webp, gif, bmp, tiff };

// Told apart by their first bytes.
std::optional<ImageKind> kind_of_image(std::span<const uint8_t> head) {
    const auto starts = [&](std::string_view bytes, size_t at = 0) {
        return head.size() >= at + bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), head.begin() + at,
                          [](char x, uint8_t y) { return static_cast<uint8_t>(x) == y; });
    };
    if (starts("\x89PNG\r\n\x1A\n")) return ImageKind::png;
    if (starts("\xFF\xD8\xFF")) return ImageKind::jpeg;
    if (starts("RIFF") && starts("WEBP", 8)) return ImageKind::webp;
    if (starts("GIF87a") || starts("GIF89a")) return ImageKind::gif;
    if (starts("BM")) return ImageKind::bmp;
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)))
        return ImageKind::tiff;
    return std::nullopt;
}

std::optional<StillFormat> still_format(ImageKind kind) {
    switch (kind) {
        case ImageKind::webp:
            return StillFormat::webp;
        case ImageKind::gif:
            return StillFormat::gif;
        case ImageKind::bmp:
            return StillFormat::bmp;
        case ImageKind::tiff:
            return StillFormat::tiff;
        default:
            return std::nullopt;
    }
}

std::string kind_name(ImageKind kind) {
    if (kind == ImageKind::png) return "PNG";
    if (kind == ImageKind::jpeg) return "JPEG";
    return format_name(*still_format(kind));
}

// An animated PNG says so in an acTL chunk before its first image data.
bool is_animated_png(std::span<const uint8_t> head) {
    for (size_t at = 8; at + 8 <= head.size();) {
        const uint32_t length = static_cast<uint32_t>(head[at]) << 24 | head[at + 1] << 16 |
                                head[at + 2] << 8 | head[at + 3];
        const std::string_view type(reinterpret_cast<const char*>(head.data() + at + 4), 4);
        if (type == "acTL") return true;
        if (type == "IDAT" || length > head.size()) return false;
        at += 12 + static_cast<size_t>(length);  // length, type, data, checksum
    }
    return false;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngMemory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngMemory*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

// libpng's warnings (a wrong checksum in a chunk it can do without, an
// unknown profile) are not printed: what matters is said in our own line.
void png_quiet(png_structp, png_const_charp) {}

// libpng's errors are kept for that line, not printed, and land at the setjmp.
void png_fail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// A decoded image and what its file says about showing it.
struct Decoded {
    tools::RgbImage image;
    ImageMetadata metadata;
};

// Why a decoding failed: the decoder's words, or the size of an image too
// large to read.
struct DecodeFault {
    bool too_large = false;
    std::string why;
};

// What a libpng decoding keeps in plain data, since libpng's errors land at
// the setjmp in the frame that holds it.
struct PngDecoding {
    tools::RgbImage image;
    std::vector<uint8_t> rgba;
    ImageMetadata metadata;
    DecodeFault fault;
};

// Fills `out`; false with out.fault set when the file cannot be decoded.
bool decode_png_into(const std::vector<uint8_t>& bytes, PngDecoding& out) {
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.fault.why, png_fail, png_quiet);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return false;
    PngMemory source{&bytes};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_set_read_fn(reader.png, &source, read_from_memory);
    png_read_info(reader.png, reader.info);
    if (const Status size = tools::check_image_size(png_get_image_width(reader.png, reader.info),
                                                    png_get_image_height(reader.png, reader.info));
        !size) {
        out.fault.why = size.error();
        out.fault.too_large = true;
        return false;
    }
    png_charp profile_name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profile_bytes = 0;
    int compression = 0;
    if (png_get_iCCP(reader.png, reader.info, &profile_name, &compression, &profile,
                     &profile_bytes))
        out.metadata.icc_profile.assign(profile, profile + profile_bytes);
    png_bytep exif = nullptr;
    png_uint_32 exif_bytes = 0;
    if (png_get_eXIf_1(reader.png, reader.info, &exif_bytes, &exif))
        read_tiff_tags(std::span<const uint8_t>(exif, exif_bytes), out.metadata);
    png_set_expand(reader.png);
    png_set_strip_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    png_set_add_alpha(reader.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    tools::RgbImage& image = out.image;
    image.width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    image.height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    if (png_get_rowbytes(reader.png, reader.info) != static_cast<size_t>(image.width) * 4)
        return false;
    out.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = out.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    png_read_image(reader.png, rows.data());
    png_read_end(reader.png, nullptr);
    return true;
}

Result<Decoded> decode_png(const std::vector<uint8_t>& bytes, DecodeFault& fault) {
    PngDecoding decoding;
    if (!decode_png_into(bytes, decoding)) {
        fault = decoding.fault;
        return Failure{decoding.fault.why};
    }
    return Decoded{
        tools::rgb_over_black(decoding.image.width, decoding.image.height, decoding.rgba),
        std::move(decoding.metadata)};
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::string message;  // libjpeg's last word, for our line
};

// libjpeg's message in words, kept rather than printed.
void jpeg_keep_message(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    reinterpret_cast<JpegError*>(info->err)->message = text;
}

void jpeg_fail(j_common_ptr info) {
    jpeg_keep_message(info);
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

struct JpegReader {
    jpeg_decompress_struct info{};
    bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// EXIF's marker: APP1 starting "Exif\0\0", then a TIFF structure.
void read_exif_marker(const jpeg_decompress_struct& info, ImageMetadata& metadata) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            read_tiff_tags(std::span<const uint8_t>(marker->data + 6, marker->data_length - 6),
                           metadata);
            return;
        }
    }
}

// Fills `out`; false with `fault` set when the file cannot be decoded.
// libjpeg's errors land at the setjmp, so whatever has a destructor is made
// before it.
bool decode_jpeg_into(const std::vector<uint8_t>& bytes, Decoded& out, DecodeFault& fault) {
    JpegReader reader;
    JpegError error;
    std::vector<uint8_t> inks;  // a row of a CMYK JPEG
    std::optional<CmykToSrgb> inks_to_rgb;
    reader.info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    // Warnings of damaged data are kept, not printed; see the end.
    error.manager.output_message = jpeg_keep_message;
    if (setjmp(error.jump)) {
        fault.why = error.message;
        return false;
    }
    jpeg_create_decompress(&reader.info);
    reader.created = true;
    jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&reader.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&reader.info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile
    jpeg_read_header(&reader.info, TRUE);
    read_exif_marker(reader.info, out.metadata);
    JOCTET* profile = nullptr;
    unsigned int profile_bytes = 0;
    if (jpeg_read_icc_profile(&reader.info, &profile, &profile_bytes)) {
        out.metadata.icc_profile.assign(profile, profile + profile_bytes);
        std::free(profile);
    }
    // A CMYK (or YCCK) JPEG, as print software writes: libjpeg gives its four
    // inks, which its CMYK profile (or, without one, a plain formula) turns
    // into RGB here.
    const bool cmyk =
        reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
    reader.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (const Status size =
            tools::check_image_size(reader.info.image_width, reader.info.image_height);
        !size) {
        fault.why = size.error();
        fault.too_large = true;
        return false;
    }
    jpeg_start_decompress(&reader.info);
    if (reader.info.output_components != (cmyk ? 4 : 3)) return false;
    if (cmyk) inks_to_rgb.emplace(out.metadata.icc_profile, reader.info.saw_Adobe_marker != 0);
    tools::RgbImage& image = out.image;
    image.width = static_cast<int>(reader.info.output_width);
    image.height = static_cast<int>(reader.info.output_height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    inks.resize(cmyk ? static_cast<size_t>(image.width) * 4 : 0);
    while (reader.info.output_scanline < reader.info.output_height) {
        uint8_t* rgb =
            image.rgb.data() + static_cast<size_t>(reader.info.output_scanline) * image.width * 3;
        JSAMPROW row = cmyk ? inks.data() : rgb;
        jpeg_read_scanlines(&reader.info, &row, 1);
        if (cmyk) inks_to_rgb->convert_row(inks.data(), rgb, image.width);
    }
    jpeg_finish_decompress(&reader.info);
    // libjpeg only warns of damaged or missing data and makes up the rest;
    // a picture made from that would hide the damage.
    fault.why = error.message;
    return error.manager.num_warnings == 0;
}

Result<Decoded> decode_jpeg(const std::vector<uint8_t>& bytes, DecodeFault& fault) {
    Decoded decoded;
    if (!decode_jpeg_into(bytes, decoded, fault)) return Failure{fault.why};
    return decoded;
}

// WebP, GIF, BMP and TIFF, by FFmpeg's decoders; the header's size is
// looked at first, so that an image too large is named as such.
Result<Decoded> decode_other(const std::vector<uint8_t>& bytes, StillFormat format,
                             DecodeFault& fault) {
    Decoded decoded;
    const auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
    };
    if (format == StillFormat::webp) decoded.metadata = webp_metadata(bytes);
    if (format == StillFormat::tiff) read_tiff_tags(bytes, decoded.metadata);
    if (format == StillFormat::gif && bytes.size() >= 10)
        decoded.metadata.size = std::pair{u16(6), u16(8)};
    if (format == StillFormat::bmp && bytes.size() >= 26) {
        const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        const auto height = static_cast<int32_t>(u32(22));  // negative: rows top down
        decoded.metadata.size =
            std::pair{u32(18), static_cast<uint32_t>(height < 0 ? -int64_t{height} : height)};
    }
    if (decoded.metadata.size) {
        if (const Status size = tools::check_image_size(decoded.metadata.size->first,
                                                        decoded.metadata.size->second);
            !size) {
            fault.why = size.error();
            fault.too_large = true;
            return Failure{fault.why};
        }
    }
    Result<RgbaImage> rgba =
        decode_with_ffmpeg(bytes, format, static_cast<int64_t>(tools::kMaxImagePixels));
    if (!rgba) {
        fault.why = rgba.error();
        return Failure{fault.why};
    }
    decoded.image = tools::rgb_over_black(rgba->width, rgba->height, rgba->rgba);
    return decoded;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void write_to_memory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void flush_nothing(png_structp) {}

// libpng's errors land at the setjmp, so nothing is built in this frame:
// false with libpng's words in `why`.
bool encode_png_into(int width, int height, const uint8_t* pixels,
                     const std::vector<png_color>& colours, std::vector<uint8_t>& out,
                     std::string& why) {
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, png_fail, png_quiet);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_set_write_fn(writer.png, &out, write_to_memory, flush_nothing);
    const bool indexed = !colours.empty();
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_set_PLTE(writer.png, writer.info, colours.data(), static_cast<int>(colours.size()));
    }
    png_write_info(writer.png, writer.info);
    const size_t stride = static_cast<size_t>(width) * (indexed ? 1 : 3);
    for (int y = 0; y < height; ++y) png_write_row(writer.png, pixels + y * stride);
    png_write_end(writer.png, writer.info);
    return true;
}

}  // namespace

Result<tools::RgbImage> read_rgb_image(const std::filesystem::path& path) {
    const Result<std::vector<uint8_t>> bytes = files::read_input_file(path, kImageFileLimit);
    if (!bytes) return Failure{bytes.error()};
    return decode_rgb_image(*bytes, path.string());
}

Result<tools::RgbImage> decode_rgb_image(const std::vector<uint8_t>& bytes,
                                         const std::string& name) {
    const std::optional<ImageKind> kind = kind_of_image(bytes);
    if (!kind) return Failure{name + ": not a PNG, JPEG, WebP, GIF, BMP or TIFF image"};
    DecodeFault fault;
    Result<Decoded> decoded = *kind == ImageKind::png ? decode_png(bytes, fault)
                              : *kind == ImageKind::jpeg
                                  ? decode_jpeg(bytes, fault)
                                  : decode_other(bytes, *still_format(*kind), fault);
    if (fault.too_large) return Failure{name + ": " + fault.why};
    if (!decoded || decoded->image.width <= 0 || decoded->image.height <= 0) {
        return Failure{name + ": cannot decode this " + kind_name(*kind) + " image (" +
                       (fault.why.empty() ? std::string("damaged") : fault.why) + ")"};
    }
    convert_to_srgb(decoded->metadata.icc_profile, decoded->image);
    return oriented(decoded->image, decoded->metadata.orientation);
}

bool is_still_image(std::span<const uint8_t> head) {
    const std::optional<ImageKind> kind = kind_of_image(head);
    return kind && *kind != ImageKind::gif && !(*kind == ImageKind::png && is_animated_png(head));
}

Result<std::vector<uint8_t>> encode_png(int width, int height, std::span<const uint8_t> pixels,
                                        std::span<const std::array<uint8_t, 3>> palette) {
    const size_t stride = static_cast<size_t>(width) * (palette.empty() ? 3 : 1);
    if (width <= 0 || height <= 0 || pixels.size() != stride * height || palette.size() > 256) {
        return Failure{"a " + std::to_string(width) + "x" + std::to_string(height) +
                       " PNG cannot be made of " + std::to_string(pixels.size()) + " bytes"};
    }
    std::vector<png_color> colours;
    for (const auto& colour : palette)
        colours.push_back(png_color{colour[0], colour[1], colour[2]});
    std::vector<uint8_t> out;
    std::string why;
    if (!encode_png_into(width, height, pixels.data(), colours, out, why)) {
        return Failure{"libpng could not encode the PNG (" + why + ")"};
    }
    return out;
}

}  // namespace lanterns::images
