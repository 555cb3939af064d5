#include "images/image_files.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>
#include <cstring>

#include <csetjmp>
#include <memory>

#include "files/input_file.h"

namespace lanterns::tools {

namespace {

// The file of such an image even when stored uncompressed at 16 bits a
// channel with alpha, 8 bytes a pixel, with room for its other chunks.
const files::InputLimit kImageFileLimit{512u << 20, "a PNG or JPEG image of 60 megapixels"};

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

enum class Decoded { ok, damaged, too_large };

// Decodes into `image`; else `why` holds libpng's message, or the size of
// an image too large. libpng's errors land at the setjmp, so only plain data
// lives in this frame.
Decoded decode_png(const std::vector<uint8_t>& bytes, RgbImage& image, std::vector<uint8_t>& rgba,
                   std::string& why) {
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, png_fail, png_quiet);
    if (reader.png == nullptr) return Decoded::damaged;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return Decoded::damaged;
    PngMemory source{&bytes};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(reader.png))) return Decoded::damaged;
    png_set_read_fn(reader.png, &source, read_from_memory);
    png_read_info(reader.png, reader.info);
    why = image_too_large(png_get_image_width(reader.png, reader.info),
                          png_get_image_height(reader.png, reader.info));
    if (!why.empty()) return Decoded::too_large;
    png_set_expand(reader.png);
    png_set_strip_16(reader.png);
    png_set_gray_to_rgb(reader.png);
    png_set_add_alpha(reader.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    image.width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    image.height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    if (png_get_rowbytes(reader.png, reader.info) != static_cast<size_t>(image.width) * 4)
        return Decoded::damaged;
    rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(y) * image.width * 4;
    png_read_image(reader.png, rows.data());
    png_read_end(reader.png, nullptr);
    return Decoded::ok;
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

// One row of CMYK to RGB, each colour its ink's complement darkened by the
// black: R = (255 - C)(255 - K) / 255. Adobe's files store the inks
// inverted (255: no ink), which the Adobe marker tells.
void cmyk_to_rgb(const std::vector<uint8_t>& inks, bool inverted, uint8_t* rgb) {
    for (size_t i = 0; i < inks.size() / 4; ++i) {
        const auto ink = [&](int c) -> unsigned {
            const unsigned value = inks[i * 4 + static_cast<size_t>(c)];
            return inverted ? value : 255 - value;  // 255 - ink
        };
        const unsigned black = ink(3);
        for (int c = 0; c < 3; ++c) {
            rgb[i * 3 + static_cast<size_t>(c)] =
                static_cast<uint8_t>((ink(c) * black + 127) / 255);
        }
    }
}

struct JpegReader {
    jpeg_decompress_struct info{};
    bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Decodes into `image`; else `why` holds libjpeg's message, or the size of
// an image too large.
Decoded decode_jpeg(const std::vector<uint8_t>& bytes, RgbImage& image, std::string& why) {
    JpegReader reader;
    JpegError error;
    reader.info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    // Warnings of damaged data are kept, not printed; see the end.
    error.manager.output_message = jpeg_keep_message;
    if (setjmp(error.jump)) {
        why = error.message;
        return Decoded::damaged;
    }
    jpeg_create_decompress(&reader.info);
    reader.created = true;
    jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader.info, TRUE);
    // A CMYK (or YCCK) JPEG, as print software writes: libjpeg gives its four
    // inks, which are turned into RGB here.
    const bool cmyk =
        reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
    reader.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    why = image_too_large(reader.info.image_width, reader.info.image_height);
    if (!why.empty()) return Decoded::too_large;
    jpeg_start_decompress(&reader.info);
    if (reader.info.output_components != (cmyk ? 4 : 3)) return Decoded::damaged;
    image.width = static_cast<int>(reader.info.output_width);
    image.height = static_cast<int>(reader.info.output_height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    std::vector<uint8_t> inks(cmyk ? static_cast<size_t>(image.width) * 4 : 0);
    while (reader.info.output_scanline < reader.info.output_height) {
        uint8_t* rgb =
            image.rgb.data() + static_cast<size_t>(reader.info.output_scanline) * image.width * 3;
        JSAMPROW row = cmyk ? inks.data() : rgb;
        jpeg_read_scanlines(&reader.info, &row, 1);
        if (cmyk) cmyk_to_rgb(inks, reader.info.saw_Adobe_marker != 0, rgb);
    }
    jpeg_finish_decompress(&reader.info);
    // libjpeg only warns of damaged or missing data and makes up the rest;
    // a picture made from that would hide the damage.
    why = error.message;
    return error.manager.num_warnings == 0 ? Decoded::ok : Decoded::damaged;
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

// libpng's errors land at the setjmp, so nothing is built in this frame.
bool encode_png_rows(int width, int height, const uint8_t* pixels,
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

Result<RgbImage> read_rgb_image(const std::filesystem::path& path) {
    const Result<std::vector<uint8_t>> bytes = files::read_input_file(path, kImageFileLimit);
    if (!bytes) return Failure{bytes.error()};
    return decode_rgb_image(*bytes, path.string());
}

Result<RgbImage> decode_rgb_image(const std::vector<uint8_t>& bytes, const std::string& name) {
    RgbImage image;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if (!png && !jpeg) return Failure{name + ": not a PNG or JPEG image"};
    std::string why;
    Decoded decoded = Decoded::damaged;
    if (png) {
        std::vector<uint8_t> rgba;
        decoded = decode_png(bytes, image, rgba, why);
        if (decoded == Decoded::ok) image = rgb_over_black(image.width, image.height, rgba);
    } else {
        decoded = decode_jpeg(bytes, image, why);
    }
    if (decoded == Decoded::too_large) {
        return Failure{name + ": " + why};
    }
    if (decoded != Decoded::ok || image.width <= 0 || image.height <= 0) {
        return Failure{name + ": cannot decode this " + (png ? "PNG" : "JPEG") + " image (" +
                       (why.empty() ? std::string("damaged") : why) + ")"};
    }
    return image;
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
    if (!encode_png_rows(width, height, pixels.data(), colours, out, why)) {
        return Failure{"libpng could not encode the PNG (" + why + ")"};
    }
    return out;
}

}  // namespace lanterns::tools
