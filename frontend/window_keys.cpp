/*
 * Turns SDL key presses into 16-bit codes, scan code in the high byte and character in the low
 * byte, and picks out the keys the window keeps for itself. Letters are computed from their place
 * in the alphabet, while other keys are looked up in a table. The display thread asks window_key
 * first, so a key claimed there does not reach bios_key_code.
 */
#include "frontend/window_keys.h"

#include <array>
#include <cctype>

namespace lanterns::frontend {

namespace {

struct KeyCode {
    SDL_Scancode scancode;
    uint8_t scan;
    // 0 for a key without a character: F1 becomes 0x3B00.
    uint8_t ascii;
};

// Scan codes of the PC keyboard for the keys other than letters.
constexpr std::array<KeyCode, 47> kKeys = {{
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, '-'},
    {SDL_SCANCODE_EQUALS, 0x0D, '='},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, 0x09},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '['},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']'},
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\''},
    {SDL_SCANCODE_GRAVE, 0x29, '`'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\'},
    {SDL_SCANCODE_COMMA, 0x33, ','},
    {SDL_SCANCODE_PERIOD, 0x34, '.'},
    {SDL_SCANCODE_SLASH, 0x35, '/'},
    {SDL_SCANCODE_SPACE, 0x39, ' '},
    {SDL_SCANCODE_F1, 0x3B, 0},
    {SDL_SCANCODE_F2, 0x3C, 0},
    {SDL_SCANCODE_F3, 0x3D, 0},
    {SDL_SCANCODE_F4, 0x3E, 0},
    {SDL_SCANCODE_F5, 0x3F, 0},
    {SDL_SCANCODE_F6, 0x40, 0},
    {SDL_SCANCODE_F7, 0x41, 0},
    {SDL_SCANCODE_F8, 0x42, 0},
    {SDL_SCANCODE_F9, 0x43, 0},
    {SDL_SCANCODE_F10, 0x44, 0},
    {SDL_SCANCODE_HOME, 0x47, 0},
    {SDL_SCANCODE_UP, 0x48, 0},
    {SDL_SCANCODE_PAGEUP, 0x49, 0},
    {SDL_SCANCODE_LEFT, 0x4B, 0},
    {SDL_SCANCODE_RIGHT, 0x4D, 0},
    {SDL_SCANCODE_END, 0x4F, 0},
    {SDL_SCANCODE_DOWN, 0x50, 0},
    {SDL_SCANCODE_PAGEDOWN, 0x51, 0},
    {SDL_SCANCODE_INSERT, 0x52, 0},
    {SDL_SCANCODE_DELETE, 0x53, 0},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D},
}};

// Scan codes of A..Z.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// These keys give no code when pressed alone, so holding Shift does not count as a keystroke.
bool only_changes_state(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_SCROLLLOCK:
        case SDL_SCANCODE_MODE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// An empty result means no keystroke, while a contained 0 is a keystroke without a known code, so
// callers must test the optional and not its value.
std::optional<uint16_t> bios_key_code(const SDL_Keysym& key) {
    if (only_changes_state(key.scancode)) return std::nullopt;
    // SDL numbers the letter scancodes consecutively from A to Z, so the difference can index
    // kLetterScans directly.
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
        const int letter = key.scancode - SDL_SCANCODE_A;
        int ascii = 'a' + letter;
        // Ctrl takes precedence over Shift and Caps Lock and gives the control characters 1 to 26:
        // for Ctrl+C letter is 2, ascii 3 and the result 0x2E03.
        if ((key.mod & KMOD_CTRL) != 0) {
            ascii = letter + 1;
        } else if (((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0)) {
            // Shift and Caps Lock cancel each other: A with just one of them gives 0x1E41, with
            // both or neither 0x1E61.
            ascii = std::toupper(ascii);
        }
        return static_cast<uint16_t>(kLetterScans[letter] << 8 | ascii);
    }
    for (const KeyCode& code : kKeys) {
        if (code.scancode == key.scancode)
            return static_cast<uint16_t>(code.scan << 8 | code.ascii);
    }
    // A key the table does not name still counts as a keystroke.
    return 0;
}

WindowKey window_key(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    // Compares sym, which follows the keyboard layout, where bios_key_code goes by physical
    // position. Enter without Alt is not claimed and goes on to the machine as 0x1C0D.
    if (key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0)) {
        return WindowKey::toggle_fullscreen;
    }
    if (key.sym == SDLK_F12) return WindowKey::screenshot;
    return WindowKey::none;
}

}  // namespace lanterns::frontend
