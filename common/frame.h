// Frame buffers, VGA memory and the palette: the few operations that move
// pixels and colours to the screen.
//
// A frame buffer is 320x200 palette indices, row-major, the layout of VGA
// memory in mode 13h; the first 64000 bytes of a memory block.
#pragma once

#include <cstdint>
#include <span>

#include "machine/machine.h"

namespace lanterns::common {

inline constexpr uint32_t kFrameBytes = 64000;
using FrameView = std::span<const uint8_t, kFrameBytes>;

// The frame buffer at the start of a block of at least 64000 bytes.
inline FrameView frame_view(const uint8_t* frame_buffer) {
    return FrameView(frame_buffer, kFrameBytes);
}

void fill(uint8_t* destination, uint8_t value, uint32_t length_bytes);

// Copies the whole frame to VGA memory from offset 0.
void show_whole_frame(machine::Machine& machine, FrameView frame);
// Copies bytes start..start+length-1 of the frame to the same offsets of VGA
// memory: a linear range of offsets, not a rectangle, inside the frame.
void show_window(machine::Machine& machine, FrameView frame, uint32_t start_offset,
                 uint32_t length_bytes);

// Writes every entry through the DAC ports: index to 3C8h, then red, green and
// blue to 3C9h, the index written anew for each entry. No retrace wait.
void load_palette(machine::Machine& machine, std::span<const uint8_t, 768> palette);

// Waits while port 3DAh bit 3 is set, then until it is set.
void wait_for_retrace(machine::Machine& machine);

// Counts a 32-bit counter down to 0.
void busy_wait(machine::Machine& machine, uint32_t counts);

}  // namespace lanterns::common
