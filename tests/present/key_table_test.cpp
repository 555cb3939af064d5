// The key table that the window and the page share: what reaches the BIOS
// keyboard buffer for a key press, and the browser's names of the keys.
#include <gtest/gtest.h>

#include <string>

#include "present/key_table.h"

namespace lanterns::present {
namespace {

TEST(KeyTable, PressesBecomeTheBiosCodes) {
    struct Case {
        std::string name;
        KeyModifiers modifiers;
        uint16_t code;
    };
    const Case cases[] = {
        {"KeyA", {}, 0x1E61},
        {"KeyZ", {}, 0x2C7A},
        {"KeyQ", {.shift = true}, 0x1051},
        {"KeyQ", {.caps_lock = true}, 0x1051},
        {"KeyQ", {.shift = true, .caps_lock = true}, 0x1071},
        {"KeyC", {.ctrl = true}, 0x2E03},
        {"Digit1", {}, 0x0231},
        {"Digit0", {}, 0x0B30},
        {"Escape", {}, 0x011B},
        {"Enter", {}, 0x1C0D},
        {"NumpadEnter", {}, 0x1C0D},
        {"Space", {}, 0x3920},
        {"Backquote", {}, 0x2960},
        {"F1", {}, 0x3B00},
        {"F10", {}, 0x4400},
        {"ArrowUp", {}, 0x4800},
        {"Delete", {}, 0x5300},
        // A key the table does not know still counts as a keystroke.
        {"IntlYen", {}, 0x0000},
    };
    for (const Case& c : cases) {
        const auto code = bios_key_code(usage_of_key_name(c.name), c.modifiers);
        ASSERT_TRUE(code) << c.name;
        EXPECT_EQ(*code, c.code) << c.name;
    }
}

TEST(KeyTable, StateKeysAloneAreNotBuffered) {
    for (const char* name :
         {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
          "MetaLeft", "MetaRight", "CapsLock", "NumLock", "ScrollLock"}) {
        EXPECT_FALSE(bios_key_code(usage_of_key_name(name), {})) << name;
    }
}

TEST(KeyTable, BrowserNamesAreUsbUsages) {
    // The numbers SDL's scancodes carry, so the window and the page agree.
    EXPECT_EQ(usage_of_key_name("KeyA"), 4);
    EXPECT_EQ(usage_of_key_name("Enter"), 40);
    EXPECT_EQ(usage_of_key_name("F12"), 69);
    EXPECT_EQ(usage_of_key_name("ControlLeft"), 224);
    EXPECT_EQ(usage_of_key_name("Key"), 0);
    EXPECT_EQ(usage_of_key_name("Keya"), 0);
    EXPECT_EQ(usage_of_key_name(""), 0);
}

}  // namespace
}  // namespace lanterns::present
