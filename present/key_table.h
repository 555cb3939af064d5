// Key presses as the BIOS keyboard buffer holds them, for every front end:
// keys are named by their USB keyboard usage (the number SDL's scancodes
// carry) or by the name a browser gives them ("KeyA", "Enter").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lanterns::present {

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool caps_lock = false;
};

// Scan code << 8 | ASCII for a press of the key with USB usage `usage`, as
// INT 16h reports it; nothing for a key that only changes the state of
// others (Shift, Ctrl, Alt, the locks), which the BIOS does not buffer. A key
// the table does not name still counts as a keystroke: 0.
std::optional<uint16_t> bios_key_code(int usage, KeyModifiers modifiers);

// The USB usage of a key by a browser's name for it (KeyboardEvent.code);
// 0 for a name the table lacks.
int usage_of_key_name(std::string_view name);

}  // namespace lanterns::present
