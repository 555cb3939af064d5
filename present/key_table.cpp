/*
 * Maps browser key names to USB usages, and usages with modifiers to the 16-bit codes a PC BIOS
 * buffers. The two lookups chain: the usage found for a name can be passed on to get its key code.
 * Letters are computed from their position in the alphabet, and the other keys are found by a
 * linear search of one shared table.
 */
#include "present/key_table.h"

#include <array>

namespace lanterns::present {

namespace {

struct Key {
    int usage;              // USB HID keyboard page
    std::string_view name;  // the browser's KeyboardEvent.code
    uint8_t scan;           // PC keyboard scan code; 0: not buffered
    uint8_t ascii;
};

// Letters are usages 4..29, "KeyA".."KeyZ"; these are the others the show's
// keyboard knows, with the state keys (scan 0) that the BIOS never buffers.
constexpr std::array<Key, 61> kKeys = {{
    {30, "Digit1", 0x02, '1'},
    {31, "Digit2", 0x03, '2'},
    {32, "Digit3", 0x04, '3'},
    {33, "Digit4", 0x05, '4'},
    {34, "Digit5", 0x06, '5'},
    {35, "Digit6", 0x07, '6'},
    {36, "Digit7", 0x08, '7'},
    {37, "Digit8", 0x09, '8'},
    {38, "Digit9", 0x0A, '9'},
    {39, "Digit0", 0x0B, '0'},
    {40, "Enter", 0x1C, 0x0D},
    {41, "Escape", 0x01, 0x1B},
    {42, "Backspace", 0x0E, 0x08},
    {43, "Tab", 0x0F, 0x09},
    {44, "Space", 0x39, ' '},
    {45, "Minus", 0x0C, '-'},
    {46, "Equal", 0x0D, '='},
    {47, "BracketLeft", 0x1A, '['},
    {48, "BracketRight", 0x1B, ']'},
    {49, "Backslash", 0x2B, '\\'},
    {51, "Semicolon", 0x27, ';'},
    {52, "Quote", 0x28, '\''},
    {53, "Backquote", 0x29, '`'},
    {54, "Comma", 0x33, ','},
    {55, "Period", 0x34, '.'},
    {56, "Slash", 0x35, '/'},
    {58, "F1", 0x3B, 0},
    {59, "F2", 0x3C, 0},
    {60, "F3", 0x3D, 0},
    {61, "F4", 0x3E, 0},
    {62, "F5", 0x3F, 0},
    {63, "F6", 0x40, 0},
    {64, "F7", 0x41, 0},
    {65, "F8", 0x42, 0},
    {66, "F9", 0x43, 0},
    {67, "F10", 0x44, 0},
    {68, "F11", 0x57, 0},
    {69, "F12", 0x58, 0},
    {73, "Insert", 0x52, 0},
    {74, "Home", 0x47, 0},
    {75, "PageUp", 0x49, 0},
    {76, "Delete", 0x53, 0},
    {77, "End", 0x4F, 0},
    {78, "PageDown", 0x51, 0},
    {79, "ArrowRight", 0x4D, 0},
    {80, "ArrowLeft", 0x4B, 0},
    {81, "ArrowDown", 0x50, 0},
    {82, "ArrowUp", 0x48, 0},
    {88, "NumpadEnter", 0x1C, 0x0D},
    // State keys.
    {57, "CapsLock", 0, 0},
    {71, "ScrollLock", 0, 0},
    {83, "NumLock", 0, 0},
    {224, "ControlLeft", 0, 0},
    {225, "ShiftLeft", 0, 0},
    {226, "AltLeft", 0, 0},
    {227, "MetaLeft", 0, 0},
    {228, "ControlRight", 0, 0},
    {229, "ShiftRight", 0, 0},
    {230, "AltRight", 0, 0},
    {231, "MetaRight", 0, 0},
    {257, "AltGraph", 0, 0},  // SDL's mode switch key, beyond the USB page
}};

constexpr int kUsageA = 4;
constexpr int kUsageZ = 29;

// Scan codes of A..Z.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

// The scan code fills the high byte and the ASCII code the low one: plain A gives 0x1E61, and F1,
// which has no character, gives 0x3B00. No value means a known state key, while 0 means a usage
// that is not in the table. The two results stay distinct from real codes because buffered keys
// have a nonzero scan.
std::optional<uint16_t> bios_key_code(int usage, KeyModifiers modifiers) {
    if (usage >= kUsageA && usage <= kUsageZ) {
        const int letter = usage - kUsageA;
        int ascii = 'a' + letter;
        // Ctrl is tested first and so overrides Shift and Caps Lock: Ctrl with C gives 0x2E03.
        if (modifiers.ctrl) {
            // Shift and Caps Lock cancel each other, so a letter is a capital when exactly one of
            // them is on.
            ascii = letter + 1;
        } else if (modifiers.shift != modifiers.caps_lock) {
            ascii = 'A' + letter;
        }
        return static_cast<uint16_t>(kLetterScans[letter] << 8 | ascii);
    }
    // Modifiers are not consulted from here on: Digit1 gives 0x0231 with or without Shift.
    for (const Key& key : kKeys) {
        if (key.usage != usage) continue;
        if (key.scan == 0) return std::nullopt;
        return static_cast<uint16_t>(key.scan << 8 | key.ascii);
    }
    return 0;
}

int usage_of_key_name(std::string_view name) {
    // The length test keeps longer names that begin with "Key" from matching; "KeyQ" gives 4 + 16
    // = 20.
    if (name.size() == 4 && name.substr(0, 3) == "Key" && name[3] >= 'A' && name[3] <= 'Z') {
        return kUsageA + (name[3] - 'A');
    }
    for (const Key& key : kKeys) {
        if (key.name == name) return key.usage;
    }
    // No key here has usage 0, so it can stand for an unknown name, and bios_key_code answers it
    // with 0 in turn.
    return 0;
}

}  // namespace lanterns::present
