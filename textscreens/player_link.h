// The link to the resident music player, which is loaded before the show and
// lies outside it. The link finds the player through the DOS multiplex
// interrupt (asking with ES:DI=0000:0000) and commands it through the entry
// point in its control block, by the protocol of protocol/music_player.h.
//
// Without a block (no answer, another answer, or a block whose segment word is
// 0) every operation does nothing and the counter reads 0.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"
#include "protocol/music_player.h"

namespace lanterns::textscreens {

// The counter's low word that the start-up wait looks for.
inline constexpr uint16_t kCounterStartValue = 25;
// A player whose counter never reaches that value would hold the screen
// forever; the wait gives up after this much machine time (a player counting
// its 50 Hz timer needs half a second) and the screen goes on.
inline constexpr uint64_t kCounterWaitLimitTicks = 10 * machine::kDotClockHz;

class PlayerLink {
  public:
    explicit PlayerLink(machine::Machine& machine) : machine_(machine) {}

    // Asks INT 2Fh for the player; true when it answered as a player does.
    bool find();
    bool found() const { return block_.has_value(); }

    void send_command(uint16_t code);
    uint32_t read_counter();
    // Stores 0 in the counter, sends command 2 and reads the counter until its
    // low word is 25, then stores 0 again. The keyboard is not checked.
    void wait_for_counter();

  private:
    machine::FarAddress block_field(uint16_t offset) const;
    void store_counter(uint32_t value);

    machine::Machine& machine_;
    std::optional<machine::FarAddress> block_;
};

// What both screens do before they touch the display: find the player, send
// command 0, then command 3, and wait for the counter. False without a player;
// the screen then goes no further.
bool start_music(PlayerLink& link);

}  // namespace lanterns::textscreens
