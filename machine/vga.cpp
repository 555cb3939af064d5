/*
 * Holds the adapter's state and changes it through mode sets, DAC writes and printed text;
 * latch_into copies the result out for display. DAC writes depend on their order, because the
 * index and the colour component carry over from one call to the next. Printed text passes through
 * put_char, which moves the cursor and scrolls.
 */
#include "machine/vga.h"

#include <algorithm>

namespace lanterns::machine {

Dac6 default_dac6() {
    Dac6 dac{};
    auto set = [&dac](int index, int r, int g, int b) {
        dac[index * 3 + 0] = static_cast<uint8_t>(r);
        dac[index * 3 + 1] = static_cast<uint8_t>(g);
        dac[index * 3 + 2] = static_cast<uint8_t>(b);
    };
    // The 16 colours of the text attributes: low bit blue, then green, red,
    // intensity; colour 6 is brown rather than dark yellow.
    for (int i = 0; i < 16; ++i) {
        // Colour 4 becomes 42,0,0 and its bright form 12 becomes 63,21,21.
        const int on = (i & 8) ? 63 : 42;
        const int base = (i & 8) ? 21 : 0;
        int r = (i & 4) ? on : base;
        int g = (i & 2) ? on : base;
        const int b = (i & 1) ? on : base;
        if (i == 6) g = 21;
        if (i == 0) r = g = 0;
        set(i, r, g, i == 0 ? 0 : b);
    }
    for (int i = 0; i < 16; ++i) set(16 + i, i * 63 / 15, i * 63 / 15, i * 63 / 15);
    // The cube ends at entry 247; entries 248 to 255 stay black from the zeroed array.
    for (int i = 0; i < 216; ++i) {
        set(32 + i, (i / 36) * 63 / 5, (i / 6 % 6) * 63 / 5, (i % 6) * 63 / 5);
    }
    return dac;
}

Vga::Vga() : dac6_(default_dac6()) {
    clear_text();
}

void Vga::set_mode(VideoMode mode) {
    mode_ = mode;
    dac_write_index_ = 0;
    dac_component_ = 0;
    if (mode == VideoMode::graphics320x200) {
        memory_.fill(0);
        dac6_ = default_dac6();
    } else {
        // A text mode set leaves display memory and the palette as they were.
        clear_text();
    }
}

void Vga::write_dac_index(uint8_t index) {
    dac_write_index_ = index;
    // Selecting an entry restarts at red, even when the previous triple was left unfinished.
    dac_component_ = 0;
}

void Vga::write_dac_data(uint8_t value) {
    // Each component takes effect at once, without waiting for blue.
    dac6_[dac_write_index_ * 3 + dac_component_] = value & 0x3F;
    if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;  // wraps from 255 to 0 as the 8-bit register does
    }
}

void Vga::clear_text() {
    text_.fill(TextCell{});
    cursor_column_ = 0;
    cursor_row_ = 0;
}

void Vga::scroll_text_up() {
    // The ranges overlap, which a forward copy allows because the destination starts before the
    // source.
    std::copy(text_.begin() + kTextColumns, text_.end(), text_.begin());
    std::fill(text_.end() - kTextColumns, text_.end(), TextCell{});
}

void Vga::put_char(uint8_t character) {
    switch (character) {
        case '\r':
            cursor_column_ = 0;
            return;
        case '\n':
            ++cursor_row_;
            break;
        case '\b':
            if (cursor_column_ > 0) --cursor_column_;
            return;
        default:
            text_[cursor_row_ * kTextColumns + cursor_column_].character = character;
            // The wrap comes right after column 80 is filled, so a full line followed by CR LF
            // leaves an empty row.
            if (++cursor_column_ == kTextColumns) {
                cursor_column_ = 0;
                ++cursor_row_;
            }
    }
    // One character moves the cursor down by at most one row, so a single scroll brings it back
    // inside the screen before the next cell is written.
    if (cursor_row_ == kTextRows) {
        scroll_text_up();
        cursor_row_ = kTextRows - 1;
    }
}

void Vga::print_text(std::string_view text) {
    for (char c : text) put_char(static_cast<uint8_t>(c));
}

void Vga::latch_into(LatchedImage& image) const {
    image.mode = mode_;
    image.dac6 = dac6_;
    // Pixels and text are both copied whatever the mode; image.mode tells which one is showing.
    std::copy_n(memory_.begin(), kScreenBytes, image.pixels.begin());
    image.text = text_;
}

}  // namespace lanterns::machine
