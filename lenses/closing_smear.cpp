/*
 * Smears the work frame in place, each pass starting from the result of the last, until a key or
 * the final column ends the program.
 */
#include "lenses/closing_smear.h"

#include "common/frame.h"
#include "lenses/lens_scene.h"

namespace lanterns::lenses {

void smear_pass(uint8_t* work_frame, uint16_t column) {
    for (uint32_t row = kFirstSmearRow; row <= kLastSmearRow; ++row) {
        uint8_t* row_start = work_frame + row * kFrameWidth;
        // The colour's own pixel stays; column 318 fills just one.
        common::fill(row_start + column + 1, row_start[column], kFrameWidth - 1 - column);
    }
}

void closing_smear(common::Host& host, uint8_t* work_frame) {
    uint16_t column = 318;
    while (true) {
        smear_pass(work_frame, column);
        --column;
        smear_pass(work_frame, column);
        common::show_window(host.machine(), common::frame_view(work_frame), kWindowStartOffset,
                            kWindowBytes);
        if (host.key_waiting()) host.end();
        // Here column is odd, 317 at first, so it meets 1 exactly.
        if (column == 1) host.end();
        --column;
    }
}

}  // namespace lanterns::lenses
