// BIOS keyboard buffer, as INT 16h function 01h sees it.
//
// The buffer holds at most 15 keystrokes; a press into a full buffer is lost,
// as on the PC. Nothing in the show ever reads a keystroke, so a key stays
// waiting across programs. Scripted presses enter the buffer at their time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace lanterns::machine {

class Keyboard {
  public:
    static constexpr size_t kCapacity = 15;
    static constexpr uint16_t kScriptedKey = 0x3920;  // the space bar

    explicit Keyboard(std::vector<uint64_t> scripted_press_ticks);

    void press(uint16_t key);
    // INT 16h function 01h at time now: is a keystroke waiting? Never removes it.
    bool key_waiting(uint64_t now_ticks);
    size_t waiting_count(uint64_t now_ticks);

  private:
    void admit_scripted(uint64_t now_ticks);

    std::deque<uint16_t> buffer_;
    std::vector<uint64_t> scripted_;  // sorted, latest first
};

}  // namespace lanterns::machine
