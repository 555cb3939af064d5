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
    for (uint64_t i = 1; i <= kRollerSteps; ++i) {
        depths[i - 1] = static_cast<uint8_t>((i * i * i * i * i + 3125000) / 6250000);
    }
    return depths;
}
inline constexpr std::array<uint8_t, kRollerSteps> kDepthTable = make_depth_table();

// Lays the 640 bytes of one picture row over `step` places from
// `destination`, one place being `place_bytes` apart (1 along a row, 320 down
// a column): source byte k lands on place k x step / 640, and where several
// land on one place the last stays.
void scaled_copy(uint8_t* destination, const uint8_t* source_row, uint16_t step,
                 uint32_t place_bytes);

// The 50 steps of one frame, step 1 showing picture row `base_row`.
void draw_roller_frame(uint8_t* frame, const uint8_t* picture, uint16_t base_row);

// Allocates its own frame and picture buffers, reads the picture file, polls
// the keyboard, plays the two passes and the closing wipe. Ends the program.
[[noreturn]] void run_picture_roller(common::Host& host);

}  // namespace lanterns::vectors
