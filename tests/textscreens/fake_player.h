// A stand-in for a resident player, to see what the link sends and how it
// treats answers that do not come from a player.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/machine.h"

namespace lanterns::testing {

class FakePlayer {
  public:
    struct Call {
        uint16_t code;
        uint16_t counter_low;  // the counter words as they stood when called
        uint16_t counter_high;
        machine::FarAddress es_si;
    };

    // What the check answers, and where the answer says the block is.
    machine::Registers reply{.ax = 0x0000, .bx = 0x3F17, .cx = 0x1343};
    machine::FarAddress block{0x2000, 0x0100};
    // Command 2 writes this many more into the low word each time, and 1 into
    // the high word, which the link must not look at.
    uint16_t counter_step = 1;

    // Every call of the entry, oldest first; shared with the entry that
    // install() registers, so it lives as long as either.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    void install(machine::Machine& machine);
};

}  // namespace lanterns::testing
