/*
 * Finds the resident music player and drives it through a control block in conventional memory.
 * find has to succeed first: it keeps the block's address, from which the commands and the counter
 * access work. start_music runs the whole sequence, ending with a wait on the counter.
 */
#include "textscreens/player_link.h"

namespace lanterns::textscreens {

using namespace protocol;

bool PlayerLink::find() {
    // Forgets an earlier block first, so a failed search leaves the link without a player.
    block_.reset();
    machine::Registers registers;
    registers.ax = kCheckAx;
    registers.bx = kCheckBx;
    registers.cx = kCheckCx;
    registers.es = 0;
    registers.di = 0;
    machine_.int2f(registers);
    if (registers.ax != kAnswerAx || registers.bx != kAnswerBx || registers.cx != kAnswerCx) {
        return false;
    }
    // The far pointer to the block lies just below the address the player returned in ES:DI.
    const machine::FarAddress block = machine_.conventional_memory().read_far_pointer(
        {registers.es, static_cast<uint16_t>(registers.di - kBlockPointerBytes)});
    if (block.segment == 0) return false;
    block_ = block;
    return true;
}

machine::FarAddress PlayerLink::block_field(uint16_t offset) const {
    return {block_->segment, static_cast<uint16_t>(block_->offset + offset)};
}

void PlayerLink::send_command(uint16_t code) {
    if (!block_) return;
    // The entry point is read from the block at each command; the player gets the block's own
    // address in ES:SI.
    const machine::FarAddress entry =
        machine_.conventional_memory().read_far_pointer(block_field(kBlockEntryField));
    machine::Registers registers;
    registers.es = block_->segment;
    registers.si = block_->offset;
    machine_.far_call(entry, code, registers);
}

uint32_t PlayerLink::read_counter() {
    if (!block_) return 0;
    machine::ConventionalMemory& memory = machine_.conventional_memory();
    const uint32_t high = memory.read16(block_field(kBlockCounterHighField));
    return (high << 16) | memory.read16(block_field(kBlockCounterLowField));
}

// Needs a block and does not check for one; wait_for_counter does so before calling. A value of
// 0x00010019 is stored as low word 25 and high word 1.
void PlayerLink::store_counter(uint32_t value) {
    machine::ConventionalMemory& memory = machine_.conventional_memory();
    memory.write16(block_field(kBlockCounterLowField), static_cast<uint16_t>(value));
    memory.write16(block_field(kBlockCounterHighField), static_cast<uint16_t>(value >> 16));
}

void PlayerLink::wait_for_counter() {
    if (!block_) return;
    store_counter(0);
    const uint64_t start_ticks = machine_.now_ticks();
    // The command goes out before each read, and at least once. The time limit counts from the
    // reset above.
    do {
        send_command(kCommandUpdateCounter);
    } while ((read_counter() & 0xFFFF) != kCounterStartValue &&
             machine_.now_ticks() - start_ticks < kCounterWaitLimitTicks);
    store_counter(0);
}

bool start_music(PlayerLink& link) {
    if (!link.find()) return false;
    link.send_command(kCommandStopAndRewind);
    link.send_command(kCommandStartPlaying);
    link.wait_for_counter();
    return true;
}

}  // namespace lanterns::textscreens
