// The block letters' glyph table and how a character finds its glyph.
#pragma once

#include <cstdint>
#include <string_view>

namespace lanterns::textscreens {

inline constexpr int kGlyphCount = 30;
inline constexpr int kGlyphSide = 8;
inline constexpr int kGlyphCellCount = kGlyphSide * kGlyphSide;  // 64
inline constexpr char kUnlitCellMark = ' ';

// The glyph of a character is its low five bits: both cases of a letter share
// one glyph, and "[", backslash and "]" land on the digits nine and four and
// the full stop.
constexpr uint8_t glyph_number(char code) {
    return static_cast<uint8_t>(code) & 31;
}

// The 64 cells of a glyph, row by row from the top, each row left to right;
// kUnlitCellMark marks an unlit cell, anything else a lit one. Glyph numbers
// 30 and 31 (no page text has such a character) are not in the table and get
// the blank glyph.
std::string_view glyph_cells(uint8_t glyph_number);

}  // namespace lanterns::textscreens
