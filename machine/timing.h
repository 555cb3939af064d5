// Timing of the virtual PC, in ticks of the VGA dot clock.
//
// The clock counts ticks of the 25.175 MHz dot clock. A refresh is 800 x 449
// dot clocks; refresh k starts at R(k) = k x 359200 and the vertical retrace
// bit (port 3DAh, bit 3) is set for the first 1600 ticks of it. The music
// player's timer interrupt comes at 50 Hz, every 503500 ticks.
#pragma once

#include <cstdint>

namespace lanterns::machine {

inline constexpr uint64_t kDotClockHz = 25'175'000;
inline constexpr uint64_t kTicksPerRefresh = 800 * 449;  // 359200: 70.086 Hz
inline constexpr uint64_t kRetraceTicks = 1600;
inline constexpr uint64_t kTicksPerPlayerTimer = kDotClockHz / 50;  // 503500
// Refreshes a second: 70.086.
inline constexpr double kRefreshHz =
    static_cast<double>(kDotClockHz) / static_cast<double>(kTicksPerRefresh);

// Start of refresh k.
constexpr uint64_t refresh_start_ticks(uint64_t refresh) {
    return refresh * kTicksPerRefresh;
}

// The refresh that the instant t lies in.
constexpr uint64_t refresh_at(uint64_t ticks) {
    return ticks / kTicksPerRefresh;
}

constexpr bool in_retrace(uint64_t ticks) {
    return ticks % kTicksPerRefresh < kRetraceTicks;
}

}  // namespace lanterns::machine
