// Writes a Module as an extended module file (the 16-bit sample format with
// a linear frequency table), which the player's module library reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "player/tune/module.h"

namespace lanterns::player::tune {

// A module that the file format cannot hold (too many channels, rows or
// envelope points; a pattern whose cells do not fill its rows).
class ModuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<uint8_t> write_xm(const Module& module);

// The same file in parts, which joined in order are write_xm's: the head
// (song header and patterns) of a module of `instrument_count` instruments,
// whose own instruments are not looked at, then each instrument.
std::vector<uint8_t> write_xm_head(const Module& module, size_t instrument_count);
std::vector<uint8_t> write_xm_instrument(const Instrument& instrument);

}  // namespace lanterns::player::tune
