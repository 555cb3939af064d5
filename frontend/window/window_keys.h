// Key presses in the window as the BIOS keyboard buffer holds them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace lanterns::frontend {

// Scan code << 8 | ASCII for a key press, as INT 16h reports it; nothing for
// a key that only changes the state of others (Shift, Ctrl, Alt, the locks),
// which the BIOS does not buffer.
std::optional<uint16_t> bios_key_code(const SDL_Keysym& key);

// The window's own keys, which never reach the machine.
enum class WindowKey { none, toggle_fullscreen, screenshot };
WindowKey window_key(const SDL_Keysym& key);

}  // namespace lanterns::frontend
