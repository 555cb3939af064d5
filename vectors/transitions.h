// The backgrounds and wipes that lie between the wireframe scenes: each takes
// the accumulated glow away and lays a fresh background into the scene frame.
#pragma once

#include <cstdint>

#include "common/host.h"
#include "vectors/next_section.h"

namespace lanterns::vectors {

// Row order of the row fill: 0, 2, ..., 198, then 199, 197, ..., 1.
constexpr uint16_t row_fill_row(uint16_t index) {
    return index < 100 ? static_cast<uint16_t>(2 * index) : static_cast<uint16_t>(399 - 2 * index);
}

// Columns 0..159 colour 1, columns 160..319 colour 0. Nothing is shown.
void split_background(uint8_t* frame);

// Writes a checkerboard of 8x10 cells, top left cell colour 0, in buffer
// order, and shows the whole frame after every ten rows: 20 copies, unpaced,
// without a keyboard poll.
void checkerboard_reveal(machine::Machine& machine, uint8_t* frame);

// 100 frames, each filling the next two rows of the row order with `colour`,
// waiting for the start of a retrace, showing the frame and polling the
// keyboard. A pending key leaves at once, the key still waiting.
Next row_fill(common::Host& host, uint8_t* frame, uint8_t colour);

}  // namespace lanterns::vectors
