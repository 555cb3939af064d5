/*
 * Plays the part of a resident music driver inside the emulated machine. Installing it writes a
 * small image into conventional memory and hooks three ways in: the multiplex check, by which a
 * program finds the control block, the far entry, which takes commands, and the periodic timer,
 * which drives the song. All three work on one shared state, so a command changes what the next
 * timer tick does.
 */
#include "player/resident_player.h"

#include "base/invariant.h"
#include "machine/timing.h"
#include "protocol/music_player.h"

namespace lanterns::player {

namespace {

using namespace protocol;

// The player's image in conventional memory, one segment:
//   0000h  far address of the control block; the check's ES:DI points past it
//   0010h  control block (304 bytes; the protocol uses 289 to 296)
//   0140h  command entry
constexpr uint16_t kImageBlockPointerOffset = 0x0000;
constexpr uint16_t kImageBlockOffset = 0x0010;
constexpr uint16_t kImageEntryOffset = 0x0140;
constexpr uint16_t kImageParagraphs = 0x0150 / 16;
static_assert(kImageBlockOffset >= kImageBlockPointerOffset + kBlockPointerBytes &&
                  kImageBlockOffset + kBlockUsedBytes <= kImageEntryOffset,
              "the control block lies between its far address and the command entry");

machine::FarAddress field(machine::FarAddress block, uint16_t offset) {
    return {block.segment, static_cast<uint16_t>(block.offset + offset)};
}

}  // namespace

// Held by shared pointer: the handlers given to the machine keep it alive even if the
// ResidentPlayer goes first.
struct ResidentPlayer::State {
    std::unique_ptr<Song> song;
    bool installed = false;
    bool playing = false;
    machine::FarAddress block;
    machine::FarAddress entry;

    bool answer_check(machine::Registers& registers) const {
        // All three registers must match; otherwise they are left untouched and false tells the
        // machine that the check was not answered.
        if (registers.ax != kCheckAx || registers.bx != kCheckBx || registers.cx != kCheckCx) {
            return false;
        }
        registers.ax = kAnswerAx;
        registers.bx = kAnswerBx;
        registers.cx = kAnswerCx;
        registers.es = block.segment;
        // ES:DI points just past the far address at the start of the image, so the caller reads
        // the block's address from the bytes before it.
        registers.di = static_cast<uint16_t>(kImageBlockPointerOffset + kBlockPointerBytes);
        return true;
    }

    // ES:SI names the block; this player has only the one it made.
    void command(machine::Machine& machine, uint16_t code) {
        switch (code) {
            case kCommandStopAndRewind:
                playing = false;
                song->rewind(machine.now_ticks());
                break;
            case kCommandStartPlaying:
                // Only sets the flag; the song itself starts at the next timer tick.
                playing = true;
                break;
            case kCommandUpdateCounter: {
                // The counter in memory changes only on this command, so a program must send it
                // before each read. The 32 bits go out as two words: 0x00012345 is stored as
                // 0x2345 low and 0x0001 high.
                const uint32_t counter = song->position(machine.now_ticks());
                machine::ConventionalMemory& memory = machine.conventional_memory();
                memory.write16(field(block, kBlockCounterLowField), static_cast<uint16_t>(counter));
                memory.write16(field(block, kBlockCounterHighField),
                               static_cast<uint16_t>(counter >> 16));
                break;
            }
            default:
                break;
        }
    }

    void timer_tick(uint64_t now_ticks) {
        if (playing) song->play_tick(now_ticks);
    }
};

ResidentPlayer::ResidentPlayer(std::unique_ptr<Song> song) : state_(std::make_shared<State>()) {
    state_->song = std::move(song);
}

void ResidentPlayer::install(machine::Machine& machine) {
    // A second call would allocate another image and hook every handler twice.
    LANTERNS_ASSERT(!state_->installed);  // once resident, always resident
    state_->installed = true;

    const uint16_t segment = machine.conventional_memory().allocate_paragraphs(kImageParagraphs);
    state_->block = {segment, kImageBlockOffset};
    state_->entry = {segment, kImageEntryOffset};
    machine::ConventionalMemory& memory = machine.conventional_memory();
    // The addresses are written before the handlers are hooked, so that a check that is answered
    // leads to a filled-in block.
    memory.write_far_pointer({segment, kImageBlockPointerOffset}, state_->block);
    memory.write_far_pointer(field(state_->block, kBlockEntryField), state_->entry);

    const std::shared_ptr<State> state = state_;
    machine.install_multiplex_handler([state](machine::Machine&, machine::Registers& registers) {
        return state->answer_check(registers);
    });
    machine.register_far_entry(state->entry, [state](machine::Machine& on, machine::Registers&,
                                                     uint16_t code) { state->command(on, code); });
    // Runs from installation on, whether or not a song plays; timer_tick ignores it until a start
    // command.
    machine.install_timer(machine::kTicksPerPlayerTimer, [state](machine::Machine& on, uint64_t) {
        state->timer_tick(on.now_ticks());
    });
}

bool ResidentPlayer::playing() const {
    return state_->playing;
}
const Song& ResidentPlayer::song() const {
    return *state_->song;
}

}  // namespace lanterns::player
