// The picture file made from a person's image in the page, with the same C++
// as `lanterns picture`, which frames the pixels and maps them to the
// picture palette. A PNG or JPEG file is decoded here, by the native tool's
// own decoders (libpng, libjpeg, its colour profile and EXIF orientation
// taken as natively), so that a damaged one is refused as natively, whatever
// the browser's decoder would make of it; other images the browser decodes
// (whatever formats it knows, turned as it shows them) and hands over as
// pixels.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "tools/picture_mapping.h"
#include "tools/rgb_image.h"

// One making, held by the page from lanterns_picture_making to
// lanterns_picture_making_end, as the page holds every making of its own.
struct PictureMaking {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // the browser's pixels, R, G, B, A
    std::vector<uint8_t> file;  // the picture file made of them
    std::string problem;
};

extern "C" {

EMSCRIPTEN_KEEPALIVE PictureMaking* lanterns_picture_making() {
    return new PictureMaking;
}

EMSCRIPTEN_KEEPALIVE void lanterns_picture_making_end(PictureMaking* making) {
    delete making;
}

// Room for the R, G, B, A bytes of an image of this size, for the page to
// fill; null for an image larger than one that is read
// (lanterns_picture_problem says so).
EMSCRIPTEN_KEEPALIVE uint8_t* lanterns_picture_room(PictureMaking* making, int width, int height) {
    *making = PictureMaking{};
    if (width <= 0 || height <= 0) {
        making->problem = "an image without pixels";
        return nullptr;
    }
    if (const lanterns::Status size = lanterns::tools::check_image_size(
            static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        !size) {
        making->problem = size.error();
        return nullptr;
    }
    making->width = width;
    making->height = height;
    making->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return making->rgba.data();
}

// The picture file (kPictureFileBytes of them) made from the pixels in the
// room, as `lanterns picture` makes it by default: filling the picture, with
// error diffusion; null without pixels in the room. The room is given back.
EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_picture_of_room(PictureMaking* making) {
    if (making->rgba.empty()) return nullptr;
    const lanterns::tools::RgbImage image =
        lanterns::tools::rgb_over_black(making->width, making->height, making->rgba);
    std::vector<uint8_t>().swap(making->rgba);
    making->file =
        lanterns::tools::make_picture_file(image, lanterns::tools::Framing::fill, true).file;
    return making->file.data();
}

// The picture file (kPictureFileBytes of them) made from the PNG or JPEG
// file of `size` bytes at `bytes`, as `lanterns picture` makes it; null for
// a file the native tool refuses, with its words (naming the file as `name`)
// in lanterns_picture_problem.
EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_picture_of_file(PictureMaking* making,
                                                             const uint8_t* bytes, int size,
                                                             const char* name) {
    *making = PictureMaking{};
    const std::vector<uint8_t> file(bytes, bytes + (size > 0 ? size : 0));
    const auto image = lanterns::images::decode_rgb_image(file, name);
    if (!image) {
        making->problem = image.error();
        return nullptr;
    }
    making->file =
        lanterns::tools::make_picture_file(*image, lanterns::tools::Framing::fill, true).file;
    return making->file.data();
}

EMSCRIPTEN_KEEPALIVE const char* lanterns_picture_problem(const PictureMaking* making) {
    return making->problem.c_str();
}

}  // extern "C"
