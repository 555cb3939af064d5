#include "vectors/closing_wipe.h"

#include "common/frame.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kRowBytes = 320;
constexpr uint32_t kWipeStepPauseCounts = 786;

}  // namespace

void closing_wipe(common::Host& host) {
    machine::Machine& machine = host.machine();
    for (uint16_t k = 0; k < 100; ++k) {
        // Two rows at each edge, the top edge one row ahead: step 0 fills rows
        // 0 and 1 and rows 199 and 200, the latter past the visible screen.
        common::fill(machine.vga_memory() + k * kRowBytes, 0, 2 * kRowBytes);
        common::fill(machine.vga_memory() + (199 - k) * kRowBytes, 0, 2 * kRowBytes);
        common::busy_wait(machine, kWipeStepPauseCounts);
        if (host.key_waiting()) host.end();
        common::wait_for_retrace(machine);
    }
    host.end();
}

}  // namespace lanterns::vectors
