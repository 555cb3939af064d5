// The 8x16 console font that text mode is drawn with: 256 glyphs in the PC's
// code page order, 16 rows of 8 pixels each, bit 7 leftmost. Taken from a
// Debian console font at build time.
#pragma once

#include <array>
#include <cstdint>

namespace lanterns::present {

extern const std::array<uint8_t, 256 * 16> kConsoleFont8x16;

}  // namespace lanterns::present
