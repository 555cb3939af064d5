#include "vectors/picture_roller.h"

#include "common/frame.h"
#include "common/picture.h"
#include "vectors/closing_wipe.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kAlongRow = 1;
constexpr uint32_t kDownColumn = kRowBytes;
constexpr uint16_t kFirstPassLimit = 480;
constexpr uint16_t kSecondPassLimit = 430;

// Frames with base rows 0, 2, ..., limit - 2; a key ends the program.
void roller_pass(common::Host& host, uint8_t* frame, const uint8_t* picture, uint16_t pass_limit) {
    uint16_t base_row = 0;
    do {
        draw_roller_frame(frame, picture, base_row);
        common::show_whole_frame(host.machine(), common::frame_view(frame));
        if (host.key_waiting()) host.end();
        base_row = static_cast<uint16_t>(base_row + 2);
    } while (base_row != pass_limit);
}

}  // namespace

void scaled_copy(uint8_t* destination, const uint8_t* source_row, uint16_t step,
                 uint32_t place_bytes) {
    uint16_t accumulator = 0;
    uint8_t* place = destination;
    for (int k = 0; k < common::kPictureWidth; ++k) {
        *place = source_row[k];
        accumulator = static_cast<uint16_t>(accumulator + step);
        if (accumulator >= common::kPictureWidth) {
            place += place_bytes;
            accumulator = static_cast<uint16_t>(accumulator - common::kPictureWidth);
        }
    }
}

void draw_roller_frame(uint8_t* frame, const uint8_t* picture, uint16_t base_row) {
    uint16_t source_row = base_row;
    for (int step = 1; step <= kRollerSteps; ++step) {
        const uint32_t d = kDepthTable[step - 1];
        const uint32_t margin = (50 - d) >> 1;
        const auto horizontal_step = static_cast<uint16_t>(170 + d);
        const auto vertical_step = static_cast<uint16_t>(50 + d);
        const uint8_t* source = picture + static_cast<uint32_t>(source_row) * common::kPictureWidth;
        // Top, left, right, bottom: where two bands meet, the later one stays.
        scaled_copy(frame + d * kRowBytes + 50 + margin, source, horizontal_step, kAlongRow);
        scaled_copy(frame + (50 + margin) * kRowBytes + d, source, vertical_step, kDownColumn);
        scaled_copy(frame + (50 + margin) * kRowBytes + 319 - d, source, vertical_step,
                    kDownColumn);
        scaled_copy(frame + (199 - d) * kRowBytes + 50 + margin, source, horizontal_step,
                    kAlongRow);
        if (++source_row == common::kPictureHeight) source_row = 0;
    }
}

void run_picture_roller(common::Host& host) {
    uint8_t* frame = host.allocate_block(kRollerFrameBlockBytes);
    uint8_t* picture = host.allocate_block(kPictureBlockBytes);
    // Header and pixels both go to the start of the buffer; the pixels
    // overwrite the header.
    common::load_picture(
        host, common::block_bytes<kPictureBlockBytes, common::kPictureHeaderBytes>(picture),
        common::block_bytes<kPictureBlockBytes, common::kPicturePixelReadBytes>(picture));
    // After the file has been read: a key that ended the scenes ends here.
    if (host.key_waiting()) host.end();
    common::fill(frame, 0, common::kFrameBytes);
    common::load_palette(host.machine(), common::kPicturePalette);
    roller_pass(host, frame, picture, kFirstPassLimit);
    roller_pass(host, frame, picture, kSecondPassLimit);
    closing_wipe(host);
}

}  // namespace lanterns::vectors
