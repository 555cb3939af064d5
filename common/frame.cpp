/*
 * Passes frames, palette entries and waits on to the machine, and fills buffers in plain memory.
 */
#include "common/frame.h"

#include <cstring>

namespace lanterns::common {

void fill(uint8_t* destination, uint8_t value, uint32_t length_bytes) {
    std::memset(destination, value, length_bytes);
}

void show_whole_frame(machine::Machine& machine, FrameView frame) {
    machine.present_to_vga(frame, 0, kFrameBytes);
}

void show_window(machine::Machine& machine, FrameView frame, uint32_t start_offset,
                 uint32_t length_bytes) {
    machine.present_to_vga(frame, start_offset, length_bytes);
}

void load_palette(machine::Machine& machine, std::span<const uint8_t, 768> palette) {
    // Entry n takes bytes 3n to 3n+2, so entry 255 reads bytes 765 to 767, the last of the 768.
    // The component order must hold, as the DAC counts three data writes to an entry.
    for (int index = 0; index < 256; ++index) {
        machine.out8(machine::kPortDacWriteIndex, static_cast<uint8_t>(index));
        for (int component = 0; component < 3; ++component) {
            machine.out8(machine::kPortDacData, palette[index * 3 + component]);
        }
    }
}

void wait_for_retrace(machine::Machine& machine) {
    machine.wait_for_retrace();
}

void busy_wait(machine::Machine& machine, uint32_t counts) {
    machine.busy_wait(counts);
}

}  // namespace lanterns::common
