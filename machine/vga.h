// VGA adapter: display memory, the palette DAC and the text screen.
//
// Ports modelled:
//   3C8h  DAC write index: selects the entry that the next data writes go to.
//   3C9h  DAC data: red, green, blue in turn (6 bits each, the top two bits
//         ignored); after blue the write index moves on to the next entry.
//   3DAh  input status 1: bit 3 is the vertical retrace (the machine answers
//         it from its clock, see machine.h).
// Memory: 65536 bytes at A0000h. Mode 13h shows the first 64000 as 320x200
// palette indices; the rest may be written and is never seen.
// Text mode 03h keeps an 80x25 screen of character cells with a cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/latched_image.h"

namespace lanterns::machine {

inline constexpr uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr uint16_t kPortDacData = 0x3C9;
inline constexpr uint16_t kPortInputStatus = 0x3DA;
inline constexpr uint8_t kRetraceBit = 0x08;
inline constexpr size_t kVgaMemoryBytes = 65536;

class Vga {
  public:
    Vga();

    // INT 10h function 00h. Mode 13h clears display memory to 0 and loads the
    // default palette; mode 03h clears the text screen, cursor top left.
    void set_mode(VideoMode mode);
    VideoMode mode() const { return mode_; }

    void write_dac_index(uint8_t index);
    void write_dac_data(uint8_t value);
    const Dac6& dac6() const { return dac6_; }

    uint8_t* memory() { return memory_.data(); }
    const uint8_t* memory() const { return memory_.data(); }

    // Teletype output at the cursor, as DOS print does it in text mode.
    void print_text(std::string_view text);
    const std::array<TextCell, kTextColumns * kTextRows>& text() const { return text_; }
    int cursor_column() const { return cursor_column_; }

    // Copies what the display shows now into an image.
    void latch_into(LatchedImage& image) const;

  private:
    void clear_text();
    void put_char(uint8_t character);
    void scroll_text_up();

    VideoMode mode_ = VideoMode::text80x25;
    std::array<uint8_t, kVgaMemoryBytes> memory_{};
    Dac6 dac6_{};
    uint8_t dac_write_index_ = 0;
    int dac_component_ = 0;
    std::array<TextCell, kTextColumns * kTextRows> text_{};
    int cursor_column_ = 0;
    int cursor_row_ = 0;
};

// The palette that a mode set loads: 16 text colours, a 16-step grey ramp,
// 216 hues in a 6x6x6 cube and 8 black entries.
Dac6 default_dac6();

}  // namespace lanterns::machine
