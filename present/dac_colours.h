// The 256 DAC entries as a person sees them: 6-bit levels become 8 bits as
// (v << 2) | (v >> 4) (machine::dac6_to_rgb8). Every picture made from a
// latched image converts its DAC once, through this table, and then looks
// pixels up in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/latched_image.h"

namespace lanterns::present {

struct Rgb8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

using DacColours = std::array<Rgb8, 256>;

inline DacColours dac_colours(const machine::Dac6& dac6) {
    DacColours colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] =
            Rgb8{machine::dac6_to_rgb8(dac6[i * 3]), machine::dac6_to_rgb8(dac6[i * 3 + 1]),
                 machine::dac6_to_rgb8(dac6[i * 3 + 2])};
    }
    return colours;
}

}  // namespace lanterns::present
