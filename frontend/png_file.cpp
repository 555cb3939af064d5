/*
 * Turns latched screens and plain RGB rows into 8-bit PNG files through libpng, and reads palette
 * PNGs back. The two public writers settle size and pixel layout, a latched screen being enlarged
 * first, and then share one path: the rows go to a partial file, which is closed and renamed to
 * its final name. A palette pointer steers that path: with one, a row holds one index byte per
 * pixel; with null, three colour bytes. Reading accepts just the indexed 8-bit form and gives no
 * reason when it fails.
 */
#include "frontend/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/dac_colours.h"
#include "frontend/text_render.h"

namespace lanterns::frontend {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on the early returns of encode() too, where one or both pointers are still null; libpng
    // skips what was not created.
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Nearest-neighbour enlargement of `width` x `height` pixels of `channels`
// bytes to `out_width` x `out_height`: each output pixel takes the pixel
// under it, so a factor that is not whole gives runs of two lengths.
std::vector<uint8_t> enlarge(const uint8_t* pixels, int width, int height, int channels,
                             int out_width, int out_height) {
    std::vector<uint8_t> out(static_cast<size_t>(out_width) * out_height * channels);
    size_t at = 0;
    for (int y = 0; y < out_height; ++y) {
        // Integer division picks the source row, and the column below likewise. Going from 640 to
        // 1600 columns, x = 0, 1, 2 give column 0 and x = 3, 4 give column 1, so runs of three and
        // two alternate.
        const uint8_t* row =
            pixels + static_cast<size_t>(y * height / out_height) * width * channels;
        for (int x = 0; x < out_width; ++x) {
            const uint8_t* pixel = row + static_cast<size_t>(x * width / out_width) * channels;
            for (int c = 0; c < channels; ++c) out[at++] = pixel[c];
        }
    }
    return out;
}

// Encodes rows into an open file, indexed when there is a palette, else RGB;
// false on a libpng error.
bool encode(std::FILE* file, const DacColours* palette_colours, const uint8_t* rows, int width,
            int height) {
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png == nullptr) return false;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return false;
    // With no error handler of our own, libpng reports an error by jumping back to this point, so
    // it must be set before the calls below that can fail. The jump runs no destructors: keep
    // objects that need one out of the code after this line.
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_init_io(writer.png, file);
    const bool indexed = palette_colours != nullptr;
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (indexed) {
        for (int i = 0; i < 256; ++i) {
            const Rgb8& colour = (*palette_colours)[i];
            palette[i] = png_color{colour.red, colour.green, colour.blue};
        }
        png_set_PLTE(writer.png, writer.info, palette, 256);
    }
    png_write_info(writer.png, writer.info);
    // Bytes from one row to the next, without padding: 320 pixels take 320 bytes as indices and
    // 960 as RGB. The caller's rows must be packed the same way.
    const size_t stride = static_cast<size_t>(width) * (indexed ? 1 : 3);
    for (int y = 0; y < height; ++y) {
        png_write_row(writer.png, const_cast<png_bytep>(rows + y * stride));
    }
    png_write_end(writer.png, writer.info);
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Fills `out` from an open file. On false, `out` may be partly filled, so the caller has to drop
// it.
bool decode_indexed(std::FILE* file, IndexedPng& out) {
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return false;
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, file);
    png_read_info(reader.png, reader.info);
    // Only this form has exactly one byte per pixel, which the row size used below depends on.
    // Other colour types and smaller depths are refused rather than converted.
    if (png_get_color_type(reader.png, reader.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(reader.png, reader.info) != 8) {
        return false;
    }
    out.width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    out.height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    // The palette points into memory that libpng owns and the reader frees on return, so the
    // colours are copied out. A file may hold fewer than 256 entries, and the result keeps just
    // that number.
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(reader.png, reader.info, &palette, &entries);
    for (int i = 0; i < entries; ++i) {
        out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        png_read_row(reader.png, out.pixels.data() + static_cast<size_t>(y) * out.width, nullptr);
    }
    return true;
}

}  // namespace

// Gives nothing both when the file cannot be opened and when it is not an 8-bit palette PNG; the
// caller cannot tell the two apart.
std::optional<IndexedPng> read_indexed_png(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    IndexedPng png;
    if (!decode_indexed(file.get(), png)) return std::nullopt;
    return png;
}

namespace {

// Writes to a temporary name and renames, so that no half-written file is
// left behind.
Status write_png_file(const std::filesystem::path& path, const DacColours* palette,
                      const uint8_t* rows, int width, int height) {
    const std::filesystem::path partial = path.string() + ".partial";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(partial.c_str(), "wb"));
    if (!file) return Failure{partial.string() + ": " + std::strerror(errno)};
    const bool encoded = encode(file.get(), palette, rows, width, height);
    // Buffered bytes may reach the disk only on closing, so the result of the close counts as much
    // as that of the encoding. Releasing the pointer first keeps the deleter from closing the file
    // a second time.
    const bool closed = std::fclose(file.release()) == 0;
    std::error_code error;
    if (!encoded || !closed) {
        // The error code form does not throw, and its result is ignored: the failure worth telling
        // is the one from writing.
        std::filesystem::remove(partial, error);
        return Failure{path.string() + ": could not write the PNG (disk full?)"};
    }
    // The partial file lies beside the final one, so this is a rename within one directory, and a
    // file already at `path` is replaced.
    std::filesystem::rename(partial, path, error);
    if (error) return Failure{path.string() + ": " + error.message()};
    return {};
}

}  // namespace

Status write_png(const std::filesystem::path& path, const machine::LatchedImage& image, int scale_x,
                 int scale_y) {
    if (image.mode == machine::VideoMode::graphics320x200) {
        const int width = machine::kScreenWidth * scale_x;
        const int height = machine::kScreenHeight * scale_y;
        // The indices are enlarged, not the colours, so the file stays indexed and a later read
        // gets the same palette numbers back.
        const std::vector<uint8_t> rows = enlarge(image.pixels.data(), machine::kScreenWidth,
                                                  machine::kScreenHeight, 1, width, height);
        const DacColours palette = dac_colours(image.dac6);
        return write_png_file(path, &palette, rows.data(), width, height);
    }
    // The 640x400 render covers the same 4:3 screen as 320x200, so it is
    // enlarged to the same size, and never made smaller than itself.
    const std::vector<uint8_t> rgb = render_text_rgb8(image);
    // At a scale of 5 by 6 both modes give 1600x1200. At 1 by 1 the text picture stays 640x400,
    // where the graphics picture would be 320x200.
    const int width = std::max(kTextRenderWidth, machine::kScreenWidth * scale_x);
    const int height = std::max(kTextRenderHeight, machine::kScreenHeight * scale_y);
    const std::vector<uint8_t> rows =
        enlarge(rgb.data(), kTextRenderWidth, kTextRenderHeight, 3, width, height);
    return write_png_file(path, nullptr, rows.data(), width, height);
}

Status write_rgb_png(const std::filesystem::path& path, int width, int height,
                     std::span<const uint8_t> rgb) {
    // The encoder walks the rows by width and height alone, so a shorter span would be read past
    // its end. A 2x2 picture must have exactly 12 bytes.
    if (rgb.size() != static_cast<size_t>(width) * height * 3) {
        return Failure{path.string() + ": the picture is not " + std::to_string(width) + "x" +
                       std::to_string(height) + " RGB"};
    }
    return write_png_file(path, nullptr, rgb.data(), width, height);
}

}  // namespace lanterns::frontend
