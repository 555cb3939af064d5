// What the machine's thread and the window's thread share, under one mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "frontend/sound/audio_device.h"
#include "frontend/window/window_settings.h"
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
    double show_speed = 1;  // the show's clock against the wall clock
    // Owned by the window's thread; null when not asked for; why there is
    // none when it could not open.
    Result<AudioDevice*> sound = nullptr;
    bool takes_wake_events = false;  // SDL is up on the window's thread
    std::vector<uint16_t> keys;
    std::optional<int> stop_code;
    uint64_t presented_sequence = 0;
};

// The window's thread: opens the window, then draws and handles events until
// shut_down is set.
void run_window_display(const WindowSettings& settings, WindowMailbox& mailbox);

// Wakes the window's thread out of its wait for events. Called with the
// mailbox's mutex held: the window's thread clears takes_wake_events under
// the same mutex before it stops SDL, so no event is ever pushed into an SDL
// that is shutting down.
void wake_window_display(WindowMailbox& mailbox);

}  // namespace lanterns::frontend
