/*
 * Reads an 8-bit palette PNG through libpng without converting it, so the pixels stay palette
 * indices. The public function owns the file and the result, and the decoder fills that result row
 * by row. Any failure discards the partly filled picture.
 */
#include "support/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace lanterns::testing {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Both pointers start null, so the destructor is right for each early return, whichever of the two
// structs had been created.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

bool decode_indexed(std::FILE* file, IndexedPng& out) {
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return false;
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. The reader
    // is declared above this line so that it is still destroyed on that return.
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, file);
    png_read_info(reader.png, reader.info);
    if (png_get_color_type(reader.png, reader.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(reader.png, reader.info) != 8) {
        return false;
    }
    out.width = static_cast<int>(png_get_image_width(reader.png, reader.info));
    out.height = static_cast<int>(png_get_image_height(reader.png, reader.info));
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette array belongs to libpng and goes away with the reader, hence the copy.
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

std::optional<IndexedPng> read_indexed_png(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    IndexedPng png;
    if (!decode_indexed(file.get(), png)) return std::nullopt;
    return png;
}

}  // namespace lanterns::testing
