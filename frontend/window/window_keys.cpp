/*
 * Sorts a key press two ways: by SDL's layout-dependent symbol into the window's own keys, or by
 * its physical scancode and modifiers into a BIOS code, which handle_key asks for only when the
 * first gives none.
 */
#include "frontend/window/window_keys.h"

#include "present/key_table.h"

namespace lanterns::frontend {

// The key table goes by USB usage, which SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_1 == 30 && SDL_SCANCODE_F1 == 58 &&
              SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_MODE == 257);

std::optional<uint16_t> bios_key_code(const SDL_Keysym& key) {
    return present::bios_key_code(static_cast<int>(key.scancode),
                                  {.shift = (key.mod & KMOD_SHIFT) != 0,
                                   .ctrl = (key.mod & KMOD_CTRL) != 0,
                                   .caps_lock = (key.mod & KMOD_CAPS) != 0});
}

WindowKey window_key(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    // KMOD_ALT matches either Alt key; Enter without Alt falls through to none and so goes on to
    // bios_key_code.
    if (key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0)) {
        return WindowKey::toggle_fullscreen;
    }
    if (key.sym == SDLK_F12) return WindowKey::screenshot;
    return WindowKey::none;
}

}  // namespace lanterns::frontend
