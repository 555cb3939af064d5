/*
 * Backgrounds are written a row at a time straight into the caller's 320x200 frame buffer. The
 * split only changes memory, so it is seen when a later step shows the frame; the other two copy
 * the frame out as they go, and only the row fill waits for a retrace and can end early.
 */
#include "vectors/transitions.h"

#include "common/frame.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kRevealRowsPerShow = 10;

}  // namespace

void split_background(uint8_t* frame) {
    for (uint32_t row = 0; row < 200; ++row) {
        common::fill(frame + row * kRowBytes, 1, 160);
        common::fill(frame + row * kRowBytes + 160, 0, 160);
    }
}

void checkerboard_reveal(machine::Machine& machine, uint8_t* frame) {
    for (uint32_t row = 0; row < 200; ++row) {
        for (uint32_t column = 0; column < kRowBytes; ++column) {
            frame[row * kRowBytes + column] = static_cast<uint8_t>((column / 8 + row / 10) % 2);
        }
        if ((row + 1) % kRevealRowsPerShow == 0)
            common::show_whole_frame(machine, common::frame_view(frame));
    }
}

Next row_fill(common::Host& host, uint8_t* frame, uint8_t colour) {
    uint16_t counter = 0;
    while (counter < 200) {
        common::fill(frame + row_fill_row(counter) * kRowBytes, colour, kRowBytes);
        ++counter;
        // Second row of the pair: counters 98 and 99 fill rows 196 and 198, 100 and 101 rows 199
        // and 197.
        common::fill(frame + row_fill_row(counter) * kRowBytes, colour, kRowBytes);
        common::wait_for_retrace(host.machine());
        common::show_whole_frame(host.machine(), common::frame_view(frame));
        if (host.key_waiting()) return Next::picture_roller;
        ++counter;
    }
    return Next::carry_on;
}

}  // namespace lanterns::vectors
