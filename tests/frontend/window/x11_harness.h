// What the window tests need of the X display they run on (started by the
// test command with xvfb-run): finding a window, screenshots with xwd, keys
// with xdotool, the close request a window manager sends; child processes
// are support/child_process.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace lanterns::testing {

// Whether there is a display to open windows on.
bool have_display();

// The width and height of the display's screen; 0 x 0 without one.
std::pair<int, int> screen_size();

// The id of the first window whose name matches `name_pattern` (xdotool's
// regular expression), waiting up to `timeout` for it to appear.
std::optional<std::string> find_window(const std::string& name_pattern,
                                       std::chrono::milliseconds timeout);

// A window's pixels as xwd takes them, 0x00RRGGBB each.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
std::optional<Screenshot> screenshot_window(const std::string& window);

// Focuses the window and types a key (an xdotool key name) into it.
bool press_key_in(const std::string& window, const std::string& key);

// Asks the window to close, as a window manager does for its close button.
bool request_close(const std::string& window);

}  // namespace lanterns::testing
