/*
 * Keeps live and scripted presses in one bounded queue. Scripted ones enter only when someone asks
 * for waiting keys.
 */
#include "machine/keyboard.h"

#include <algorithm>
#include <functional>

namespace lanterns::machine {

Keyboard::Keyboard(std::vector<uint64_t> scripted_press_ticks)
    : scripted_(std::move(scripted_press_ticks)) {
    // Latest first puts the next due press at the back, where removal is cheap.
    std::sort(scripted_.begin(), scripted_.end(), std::greater<>());
}

void Keyboard::press(uint16_t key) {
    if (buffer_.size() < kCapacity) buffer_.push_back(key);
}

void Keyboard::admit_scripted(uint64_t now_ticks) {
    while (!scripted_.empty() && scripted_.back() <= now_ticks) {
        // Removed before the press, so one that meets a full buffer is lost, not retried.
        scripted_.pop_back();
        press(kScriptedKey);
    }
}

bool Keyboard::key_waiting(uint64_t now_ticks) {
    return waiting_count(now_ticks) > 0;
}

size_t Keyboard::waiting_count(uint64_t now_ticks) {
    admit_scripted(now_ticks);
    return buffer_.size();
}

}  // namespace lanterns::machine
