// The makers the page runs while it loads, in workers: the bundled tune from
// its score and the sample picture and stroke script, made by the same C++
// as the build's and so the same, byte for byte. The page then carries
// neither the tune nor the sample data, only their makers. The tune and the
// picture come in parts that the workers make at once (the tune's head and
// each instrument, bands of the picture's rows), which the page joins.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <vector>

#include "common/picture.h"
#include "player/tune/tune_from_score.h"
#include "tools/sample/sample_data.h"
#include "web/src/bundled_score.h"

namespace {

// The last thing made, until the next is asked for.
std::vector<uint8_t>& made() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

const uint8_t* make(const std::function<std::vector<uint8_t>()>& maker) {
    try {
        made() = maker();
    } catch (const std::exception& error) {
        std::cerr << "lanterns-makers: " << error.what() << "\n";
        return nullptr;
    }
    return made().data();
}

using lanterns::tools::LinearRgb;

}  // namespace

// Each returns where the bytes it made are, their count by
// lanterns_made_size(); null when making failed (said on standard error).
extern "C" {

EMSCRIPTEN_KEEPALIVE int lanterns_tune_parts() {
    return static_cast<int>(lanterns::player::tune::tune_part_count());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_make_tune_part(int part) {
    return make([part] {
        return lanterns::player::tune::make_tune_part(lanterns::web::bundled_score(),
                                                      static_cast<size_t>(part));
    });
}

EMSCRIPTEN_KEEPALIVE int lanterns_picture_rows() {
    return lanterns::common::kPictureHeight;
}

// Rows of the picture in linear light, as the bytes of their pixels.
EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_make_picture_rows(int first_row, int row_count) {
    return make([first_row, row_count] {
        const std::vector<LinearRgb> rows =
            lanterns::tools::render_sample_rows(first_row, row_count);
        std::vector<uint8_t> bytes(rows.size() * sizeof(LinearRgb));
        std::memcpy(bytes.data(), rows.data(), bytes.size());
        return bytes;
    });
}

// The picture file from all its rows, as lanterns_make_picture_rows gave them.
EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_make_picture(const uint8_t* rows, int size) {
    return make([rows, size] {
        std::vector<LinearRgb> pixels(static_cast<size_t>(size) / sizeof(LinearRgb));
        std::memcpy(pixels.data(), rows, pixels.size() * sizeof(LinearRgb));
        return lanterns::tools::sample_picture_from(std::move(pixels));
    });
}

EMSCRIPTEN_KEEPALIVE const uint8_t* lanterns_make_script() {
    return make([] { return lanterns::tools::make_sample_script(); });
}

EMSCRIPTEN_KEEPALIVE int lanterns_made_size() {
    return static_cast<int>(made().size());
}

}  // extern "C"
