// What the block-letter screens must show, built from the glyph shapes given
// as data (rows as bytes, bit 7 the leftmost cell) and the page layout, with
// none of the engine's code: the tests compare the machine's VGA memory and
// latched images with these.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lanterns::testing {

inline constexpr int kCellColumns = 80;
inline constexpr int kCellRows = 50;
inline constexpr uint8_t kUnlit = 1;
inline constexpr uint8_t kLit = 2;

// The page texts of the two screens as the show gives them, line by line,
// without their "$".
inline constexpr std::array<std::string_view, 3> kOpeningPageTexts = {
    "brightfen brings you"
    "lanterns of the moor"
    "in [\\]]",
    " credits] "
    "code]]]]]]"
    "   pellmor"
    "font]]]]]]"
    "   pellmor",
    " credits] "
    "music]]]]]"
    "       rok"
    "picture]]]"
    " ferroglen",
};
inline constexpr std::array<std::string_view, 3> kClosingPageTexts = {
    "youve seen"
    "lanterns of the moor"
    "brightfen "
    "in [\\]]",
    "written by"
    "pellmor]]]"
    "rok]]]]]]]"
    "ferroglen]"
    "     ",
    "thats all "
    "for now]  "
    "look thru "
    "read]me \\ "
    "more info ",
};

// The eight row bytes of the glyph that a page character shows.
std::array<uint8_t, 8> glyph_rows_for(char character);

// Cell colours, row-major, 80 x 50.
using CellGrid = std::array<uint8_t, kCellColumns * kCellRows>;

// Every cell unlit, then the first `count` characters of `text` in their
// places: character i on line i / 10 (top cell row 5 + 8 x line), left cell
// column 8 x (i mod 10).
CellGrid page_grid(std::string_view text, size_t count);

// The cell grid as it lies in VGA memory.
CellGrid read_cells(const uint8_t* vga_memory);

// Offset of cell (column, row) in VGA memory: screen row 4 x row + 4,
// screen column 4 x column.
constexpr uint32_t cell_vga_offset(int column, int row) {
    return static_cast<uint32_t>((4 * row + 4) * 320 + 4 * column);
}

// The 64000 shown pixels of a grid on a black screen.
std::vector<uint8_t> grid_picture(const CellGrid& grid);

}  // namespace lanterns::testing
