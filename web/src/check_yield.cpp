/*
 * Gives the browser a turn once 250 ms have passed since the last sleep returned.
 */
#include "web/src/check_yield.h"

namespace lanterns::web {

void CheckYield::on_latch(const machine::LatchedImage&, machine::InputPort&) {
    const Clock::time_point now = Clock::now();
    if (now - last_ < kBetweenYields) return;
    host_.sleep(0);
    last_ = Clock::now();
}

}  // namespace lanterns::web
