// The frame rate of a recording, as an exact fraction: `frames` frames every
// `seconds` seconds. The show's own rate is one frame per refresh, 25175000
// dot clocks over 359200, which reduces to 125875/1796 (70.086...).
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace lanterns::present {

struct FrameRate {
    uint32_t frames = 125875;
    uint32_t seconds = 1796;
    bool operator==(const FrameRate&) const = default;
};

inline constexpr FrameRate kShowFrameRate{125875, 1796};

// "60", "50", "29.97", "30000/1001", or "70.086" for the show's exact rate.
// Rates from 1 to 1000 frames a second, numerator and denominator at most
// 1000000 once reduced; anything else fails with one line naming the text.
Result<FrameRate> parse_frame_rate(const std::string& text);

// "60", "30000/1001", or "70.086" for the show's rate.
std::string frame_rate_text(FrameRate rate);

}  // namespace lanterns::present
