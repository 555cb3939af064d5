// The second section of `vectors`: the 640x480 picture streamed outward on
// all four sides of a black central rectangle. Each frame lays fifty
// consecutive picture rows out as bands, each one whole picture row squeezed
// to the band's length; the bands stand apart near the rectangle and pack
// together towards the screen edges, and the first row advances by two each
// frame, so the picture rolls outward as over a curved surface.
#pragma once

#include <array>
#include <cstdint>

#include "common/host.h"

namespace lanterns::vectors {

inline constexpr int kRollerSteps = 50;
inline constexpr uint32_t kRollerFrameBlockBytes = 65570;
inline constexpr uint32_t kPictureBlockBytes = 325000;

// Depth of step i (1..50), its distance in pixels from the screen edge:
// i^5 / 6250000 rounded to the nearest whole number, 50 x (i / 50)^5.
constexpr std::array<uint8_t, kRollerSteps> make_depth_table() {
    std::array<uint8_t, kRollerSteps> depths{};
    for (size_t step = 1; step <= kRollerSteps; ++step) {
        const uint64_t i = step;
        depths[step - 1] = static_cast<uint8_t>((i * i * i * i * i + 3125000) / 6250000);
    }
    return depths;
}
inline constexpr std::array<uint8_t, kRollerSteps> kDepthTable = make_depth_table();

// Where one picture row lands on a band of `step` places (1..220): source
// byte k goes to place k x step / 640, and where several land on one place
// the last stays. The table holds, for each place, the one byte that stays,
// found by laying the bytes out in order as an accumulator of steps does.
inline constexpr int kMaxBandPlaces = 220;
struct BandTable {
    uint16_t places = 0;
    std::array<uint16_t, kMaxBandPlaces> source_byte{};
};

constexpr BandTable make_band_table(uint16_t step) {
    BandTable table;
    table.places = step;
    uint16_t accumulator = 0;
    uint16_t place = 0;
    for (uint16_t k = 0; k < 640; ++k) {
        table.source_byte[place] = k;
        accumulator = static_cast<uint16_t>(accumulator + step);
        if (accumulator >= 640) {
            ++place;
            accumulator = static_cast<uint16_t>(accumulator - 640);
        }
    }
    return table;
}

// The bytes of one picture row on a band, in place order: each place gets
// the one byte that stays there, fetched once.
void band_bytes(uint8_t* bytes, const uint8_t* source_row, const BandTable& band);

// The 50 steps of one frame, step 1 showing picture row `base_row`.
void draw_roller_frame(uint8_t* frame, const uint8_t* picture, uint16_t base_row);

// Allocates its own frame and picture buffers, reads the picture file, polls
// the keyboard, plays the two passes and the closing wipe. Ends the program.
[[noreturn]] void run_picture_roller(common::Host& host);

}  // namespace lanterns::vectors
