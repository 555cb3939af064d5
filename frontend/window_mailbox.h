// What the machine's thread and the window's thread share, under one mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window_settings.h"
#include "machine/latched_image.h"

namespace lanterns::frontend {

struct WindowMailbox {
    enum class State { opening, open, failed };

    std::mutex mutex;
    std::condition_variable changed;

    // To the window.
    machine::LatchedImage image;
    uint64_t image_sequence = 0;  // 0: no image yet
    bool shut_down = false;

    // From the window.
    State state = State::opening;
    std::string failure;
    double display_refresh_hz = 60;
    std::vector<uint16_t> keys;
    std::optional<int> stop_code;
    uint64_t presented_sequence = 0;
};

// The window's thread: opens the window, then draws and handles events until
// shut_down is set.
void run_window_display(const WindowSettings& settings, WindowMailbox& mailbox);

// Wakes the window's thread out of its wait for events.
void wake_window_display();

}  // namespace lanterns::frontend
