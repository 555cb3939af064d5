// A WAV file of 32-bit float frames, as sound tools read it for listening
// and measuring: the extensible format header, which float data needs (the
// plain 16-byte header is for whole-number samples), with its fact chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lanterns::player::tune {

// The whole file for interleaved frames of `channels` channels at `rate_hz`.
std::vector<uint8_t> float_wav(std::span<const float> interleaved, uint16_t channels,
                               uint32_t rate_hz);

}  // namespace lanterns::player::tune
