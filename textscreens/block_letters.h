// The block-letter screen of the opening and the closing: a grid of 80 x 50
// single-pixel cells, four pixels apart, in mode 13h. Every cell is lit dimly;
// the cells of a letter brightly. A page is written one glyph at a time with a
// busy-wait pause after each, so the text builds up letter by letter.
//
// It draws straight into VGA memory: no frame buffer, no retrace wait, no
// copy. Cell (x, y) is the pixel at screen column 4x, row 4y + 4, so cell row
// 49 lands on screen row 200, in the VGA memory after the 64000 shown bytes:
// it is written and never seen.
//
// Palette entries 0 to 2 are the only ones set:
//   0  black          every pixel that is not a cell
//   1  20, 0, 20      an unlit cell (dim purple)
//   2  50, 0, 50      a lit cell (bright purple)
#pragma once

#include <cstdint>
#include <string_view>

#include "common/host.h"

namespace lanterns::textscreens {

inline constexpr int kGridColumns = 80;
inline constexpr int kGridRows = 50;
inline constexpr uint8_t kUnlitColour = 1;
inline constexpr uint8_t kLitColour = 2;

// A page holds lines of ten glyphs; line n's top cell row is 5 + 8n.
inline constexpr int kCharactersPerLine = 10;
inline constexpr int kFirstLineRow = 5;

// Ends a page text; it is not drawn.
inline constexpr char kPageEnd = '$';

// The VGA memory offset of cell (column, row).
constexpr uint32_t cell_offset(int column, int row) {
    return 1280 + 1280 * static_cast<uint32_t>(row) + 4 * static_cast<uint32_t>(column);
}

enum class PageOutcome { key_pressed, page_complete };

class BlockLetterScreen {
  public:
    explicit BlockLetterScreen(common::Host& host) : host_(host) {}

    // Mode 13h through the BIOS, then palette entries 0, 1 and 2, each as its
    // index to 3C8h followed by red, green and blue to 3C9h.
    void set_up_display();
    // Cells outside the grid are dropped: only a page of more than five lines
    // (no page text has one) would reach past row 49, and past VGA memory.
    void plot_dot(int column, int row, uint8_t colour);
    // Every cell unlit, row by row; no pause.
    void clear_grid();
    // Clears the grid and writes the page letter by letter, pausing
    // `delay_counts` after each character. The keyboard is checked before each
    // character (never during the clear or a pause) and a waiting key, left in
    // the buffer, ends the page at once.
    PageOutcome show_page(std::string_view page_text, uint32_t delay_counts);

  private:
    // Draws all 64 cells of the glyph at the cursor, unlit ones too, so it
    // covers whatever was in its block; moves the cursor to the next glyph.
    void draw_glyph(char code);
    void advance_line_after_character();

    common::Host& host_;
    // The top-left cell of the next glyph, and the glyphs already on its line.
    int cursor_column_ = 0;
    int cursor_row_ = kFirstLineRow;
    int characters_on_line_ = 0;
};

}  // namespace lanterns::textscreens
