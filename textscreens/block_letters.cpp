/*
 * Writes pages of text as blocks of dots, each dot one byte put straight into VGA memory.
 * set_up_display has to run first, because the dots hold only palette numbers and it gives those
 * their colours. show_page then clears the grid and, for each character, draws the glyph, waits
 * and steps the line.
 */
#include "textscreens/block_letters.h"

#include <array>

#include "common/frame.h"
#include "textscreens/glyph_table.h"

namespace lanterns::textscreens {

namespace {

struct PaletteEntry {
    uint8_t index, red, green, blue;
};

constexpr std::array<PaletteEntry, 3> kPalette = {{
    {0, 0, 0, 0},
    {kUnlitColour, 20, 0, 20},
    {kLitColour, 50, 0, 50},
}};

}  // namespace

void BlockLetterScreen::set_up_display() {
    machine::Machine& machine = host_.machine();
    machine.bios_set_mode(machine::VideoMode::graphics320x200);
    for (const PaletteEntry& entry : kPalette) {
        machine.out8(machine::kPortDacWriteIndex, entry.index);
        machine.out8(machine::kPortDacData, entry.red);
        machine.out8(machine::kPortDacData, entry.green);
        machine.out8(machine::kPortDacData, entry.blue);
    }
}

void BlockLetterScreen::plot_dot(int column, int row, uint8_t colour) {
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return;
    host_.machine().vga_memory()[cell_offset(column, row)] = colour;
}

void BlockLetterScreen::clear_grid() {
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) plot_dot(column, row, kUnlitColour);
    }
}

PageOutcome BlockLetterScreen::show_page(std::string_view page_text, uint32_t delay_counts) {
    clear_grid();
    cursor_column_ = 0;
    cursor_row_ = kFirstLineRow;
    characters_on_line_ = 0;
    for (size_t index = 0;; ++index) {
        // Tested before the end of the page, so a key that arrives during the last pause still
        // gives key_pressed.
        if (host_.key_waiting()) return PageOutcome::key_pressed;
        // The length test comes first, so a page without an end mark stops too and nothing past
        // its end is read.
        if (index == page_text.size() || page_text[index] == kPageEnd) {
            return PageOutcome::page_complete;
        }
        draw_glyph(page_text[index]);
        common::busy_wait(host_.machine(), delay_counts);
        advance_line_after_character();
    }
}

void BlockLetterScreen::draw_glyph(char code) {
    const std::string_view cells = glyph_cells(glyph_number(code));
    for (int cell = 0; cell < kGlyphCellCount; ++cell) {
        const uint8_t colour = cells[cell] == kUnlitCellMark ? kUnlitColour : kLitColour;
        plot_dot(cursor_column_ + cell % kGlyphSide, cursor_row_ + cell / kGlyphSide, colour);
    }
    cursor_column_ += kGlyphSide;
}

void BlockLetterScreen::advance_line_after_character() {
    // The tenth glyph leaves the column at 80, the grid's width, so the next one starts at column
    // 0, eight rows down.
    if (++characters_on_line_ < kCharactersPerLine) return;
    characters_on_line_ = 0;
    cursor_column_ = 0;
    cursor_row_ += kGlyphSide;
}

}  // namespace lanterns::textscreens
