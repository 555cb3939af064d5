#include "vectors/picture_roller.h"

#include <cstring>

#include "common/frame.h"
#include "common/picture.h"
#include "vectors/closing_wipe.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kRowBytes = 320;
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

// A step's bands: at depth d, horizontal bands of 170 + d places at rows d
// and 199 - d, vertical ones of 50 + d places at columns d and 319 - d.
struct RollerDepth {
    uint8_t depth = 0;
    uint8_t step_index = 0;  // 0..49: the picture row it shows is base row + this
    BandTable horizontal;
    BandTable vertical;
};

// The steps whose bands are seen. Steps of one depth write the same places,
// so of those only the last one's bytes are ever seen; the others are left
// out. Bands of different depths meet nowhere, so the order in which depths
// are drawn does not matter; within a step it does.
struct RollerLayout {
    std::array<RollerDepth, kRollerSteps> depths{};
    size_t count = 0;
    const RollerDepth* begin() const { return depths.data(); }
    const RollerDepth* end() const { return depths.data() + count; }
};

constexpr RollerLayout make_roller_layout() {
    RollerLayout layout;
    for (int step = 1; step <= kRollerSteps; ++step) {
        const uint8_t d = kDepthTable[step - 1];
        if (step < kRollerSteps && kDepthTable[step] == d) continue;  // a later step covers it
        RollerDepth& depth = layout.depths[layout.count++];
        depth.depth = d;
        depth.step_index = static_cast<uint8_t>(step - 1);
        depth.horizontal = make_band_table(static_cast<uint16_t>(170 + d));
        depth.vertical = make_band_table(static_cast<uint16_t>(50 + d));
    }
    return layout;
}

constexpr RollerLayout kRollerLayout = make_roller_layout();

}  // namespace

void band_bytes(uint8_t* bytes, const uint8_t* source_row, const BandTable& band) {
    for (uint32_t j = 0; j < band.places; ++j) bytes[j] = source_row[band.source_byte[j]];
}

void draw_roller_frame(uint8_t* frame, const uint8_t* picture, uint16_t base_row) {
    std::array<uint8_t, kMaxBandPlaces> across;
    std::array<uint8_t, kMaxBandPlaces> down;
    for (const RollerDepth& depth : kRollerLayout) {
        const uint32_t d = depth.depth;
        const uint32_t margin = (50 - d) >> 1;
        const uint32_t row = (base_row + depth.step_index) % common::kPictureHeight;
        const uint8_t* source = picture + row * common::kPictureWidth;
        // The top and bottom bands show the same bytes, the left and right
        // ones too. Top, left, right, bottom, so that at the inner corners,
        // where the bands meet, the later one stays.
        band_bytes(across.data(), source, depth.horizontal);
        band_bytes(down.data(), source, depth.vertical);
        const uint32_t across_places = depth.horizontal.places;
        std::memcpy(frame + d * kRowBytes + 50 + margin, across.data(), across_places);
        uint8_t* left = frame + (50 + margin) * kRowBytes + d;
        uint8_t* right = frame + (50 + margin) * kRowBytes + 319 - d;
        for (uint32_t j = 0; j < depth.vertical.places; ++j) {
            left[j * kRowBytes] = down[j];
            right[j * kRowBytes] = down[j];
        }
        std::memcpy(frame + (199 - d) * kRowBytes + 50 + margin, across.data(), across_places);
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
