#include "player/resident_player.h"

#include <stdexcept>

#include "machine/timing.h"

namespace lanterns::player {

namespace {

constexpr uint16_t kCheckAx = 0x5654, kCheckBx = 0x5472, kCheckCx = 0x6163;
constexpr uint16_t kAnswerAx = 0x0000, kAnswerBx = 0x3F17, kAnswerCx = 0x1343;

constexpr uint16_t kCommandStopAndRewind = 0;
constexpr uint16_t kCommandUpdateCounter = 2;
constexpr uint16_t kCommandStartPlaying = 3;

// The player's image in conventional memory, one segment:
//   0000h  far address of the control block; the check's ES:DI points past it
//   0010h  control block (304 bytes; the protocol uses 289 to 296)
//   0140h  command entry
constexpr uint16_t kBlockPointerOffset = 0x0000;
constexpr uint16_t kBlockOffset = 0x0010;
constexpr uint16_t kEntryOffset = 0x0140;
constexpr uint16_t kImageParagraphs = 0x0150 / 16;

constexpr uint16_t kBlockEntryField = 289;
constexpr uint16_t kBlockCounterLowField = 293;
constexpr uint16_t kBlockCounterHighField = 295;

machine::FarAddress field(machine::FarAddress block, uint16_t offset) {
    return {block.segment, static_cast<uint16_t>(block.offset + offset)};
}

}  // namespace

struct ResidentPlayer::State {
    std::unique_ptr<Song> song;
    bool installed = false;
    bool playing = false;
    machine::FarAddress block;
    machine::FarAddress entry;

    bool answer_check(machine::Registers& registers) const {
        if (registers.ax != kCheckAx || registers.bx != kCheckBx || registers.cx != kCheckCx) {
            return false;
        }
        registers.ax = kAnswerAx;
        registers.bx = kAnswerBx;
        registers.cx = kAnswerCx;
        registers.es = block.segment;
        registers.di = static_cast<uint16_t>(kBlockPointerOffset + 4);
        return true;
    }

    // ES:SI names the block; this player has only the one it made.
    void command(machine::Machine& machine, uint16_t code) {
        switch (code) {
            case kCommandStopAndRewind:
                playing = false;
                song->rewind();
                break;
            case kCommandStartPlaying:
                playing = true;
                break;
            case kCommandUpdateCounter: {
                const uint32_t counter = song->position();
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

    void timer_tick() {
        if (playing) song->play_tick();
    }
};

ResidentPlayer::ResidentPlayer(std::unique_ptr<Song> song) : state_(std::make_shared<State>()) {
    state_->song = std::move(song);
}

void ResidentPlayer::install(machine::Machine& machine) {
    if (state_->installed) throw std::logic_error("the music player is already resident");
    state_->installed = true;

    const uint16_t segment = machine.conventional_memory().allocate_paragraphs(kImageParagraphs);
    state_->block = {segment, kBlockOffset};
    state_->entry = {segment, kEntryOffset};
    machine::ConventionalMemory& memory = machine.conventional_memory();
    memory.write_far_pointer({segment, kBlockPointerOffset}, state_->block);
    memory.write_far_pointer(field(state_->block, kBlockEntryField), state_->entry);

    const std::shared_ptr<State> state = state_;
    machine.install_multiplex_handler([state](machine::Machine&, machine::Registers& registers) {
        return state->answer_check(registers);
    });
    machine.register_far_entry(state->entry, [state](machine::Machine& on, machine::Registers&,
                                                     uint16_t code) { state->command(on, code); });
    machine.install_timer(machine::kTicksPerPlayerTimer,
                          [state](machine::Machine&, uint64_t) { state->timer_tick(); });
}

bool ResidentPlayer::playing() const {
    return state_->playing;
}
const Song& ResidentPlayer::song() const {
    return *state_->song;
}
machine::FarAddress ResidentPlayer::control_block() const {
    return state_->block;
}
machine::FarAddress ResidentPlayer::command_entry() const {
    return state_->entry;
}

}  // namespace lanterns::player
