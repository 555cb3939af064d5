/*
 * Compresses raw pixels to a JPEG in memory with libjpeg, and makes one large synthetic picture to
 * feed it. The picture is the same on every call, because its grain comes from a fixed seed.
 */
#include "support/jpeg_writer.h"

// jpeglib.h takes size_t and FILE as given: the standard headers first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace lanterns::testing {

std::vector<uint8_t> encode_jpeg(int width, int height, int components,
                                 const std::vector<uint8_t>& pixels, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager must be in place before the compressor is created, since creation itself
    // may report errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows it does not change through a pointer that is not const.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(pixels.data() + info.next_scanline * stride)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // libjpeg may move the buffer as it grows, so the pointer is final only after the finish call.
    // The caller must free it, and the holder does so even if the vector's allocation throws.
    const std::unique_ptr<unsigned char, decltype(&std::free)> held(buffer, &std::free);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    return bytes;
}

std::vector<uint8_t> photograph_sized_jpeg() {
    constexpr int kWidth = 3264, kHeight = 2448;
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t grain = 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;  // a linear congruential step
            // The top four bits give 0 to 15, so the noise runs from -8 to 7 and no channel leaves
            // 0 to 255: red spans 24 to 198. The first step gives 3, so noise -5 and a first pixel
            // of 27, 43, 123.
            const int noise = static_cast<int>(grain >> 28) - 8;
            pixels.push_back(static_cast<uint8_t>(32 + x * 160 / kWidth + noise));
            pixels.push_back(static_cast<uint8_t>(48 + y * 160 / kHeight + noise));
            pixels.push_back(static_cast<uint8_t>(128 + (x + y) % 64 + noise));
        }
    }
    return encode_jpeg(kWidth, kHeight, 3, pixels, 90);
}

}  // namespace lanterns::testing
