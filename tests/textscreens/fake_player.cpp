/*
 * Plays a resident music player inside the machine: install() places a block in memory that holds
 * a far entry address and two counter words, answers the multiplex check with a pointer to it and
 * registers the entry. Each call of the entry is logged. The settings are copied there, so change
 * them before install().
 */
#include "fake_player.h"

namespace lanterns::testing {

void FakePlayer::install(machine::Machine& machine) {
    constexpr machine::FarAddress kEntry{0x2000, 0x0800};
    static constexpr machine::FarAddress kAnswer{0x3000, 0x0010};  // ES:DI of the answer
    machine::ConventionalMemory& memory = machine.conventional_memory();
    memory.write_far_pointer({kAnswer.segment, static_cast<uint16_t>(kAnswer.offset - 4)}, block);
    memory.write_far_pointer({block.segment, static_cast<uint16_t>(block.offset + 289)}, kEntry);

    const machine::Registers answer = reply;
    machine.install_multiplex_handler([answer](machine::Machine&, machine::Registers& registers) {
        if (registers.ax != 0x5654 || registers.bx != 0x5472 || registers.cx != 0x6163)
            return false;
        // Replaces the whole register set, so ES and DI have to be set after it.
        registers = answer;
        registers.es = kAnswer.segment;
        registers.di = kAnswer.offset;
        return true;
    });
    const machine::FarAddress counter_low{block.segment, static_cast<uint16_t>(block.offset + 293)};
    const machine::FarAddress counter_high{block.segment,
                                           static_cast<uint16_t>(block.offset + 295)};
    // The total lives in the entry, so clearing the counter words does not restart it: with step 1
    // the 25th command 2 writes 25.
    machine.register_far_entry(
        kEntry, [calls = calls, counter_low, counter_high, step = counter_step, twos = uint16_t{0}](
                    machine::Machine& on, machine::Registers& registers, uint16_t code) mutable {
            machine::ConventionalMemory& words = on.conventional_memory();
            // Logged before the writes below, so each record shows what the caller found.
            calls->push_back({code,
                              words.read16(counter_low),
                              words.read16(counter_high),
                              {registers.es, registers.si}});
            if (code == 3) {  // leaves something in the counter for the link to clear
                words.write16(counter_low, 0xBEEF);
                words.write16(counter_high, 0xBEEF);
            }
            if (code == 2) {
                twos = static_cast<uint16_t>(twos + step);
                words.write16(counter_low, twos);
                words.write16(counter_high, 1);
            }
        });
}

}  // namespace lanterns::testing
