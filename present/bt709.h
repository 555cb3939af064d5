// BT.709 limited range in fixed point: luma 16..235, chroma 16..240 around
// 128, as weights of 8-bit red, green and blue with 16 fraction bits, so that
// a frame of sums costs no floating point and chroma can be averaged over the
// pixels a sample covers before it is rounded.
#pragma once

#include <cstdint>

namespace lanterns::present::bt709 {

inline constexpr int kFractionBits = 16;

namespace detail {
// Luma weights; the chroma scale factors are 2 (1 - Kb), 2 (1 - Kr).
inline constexpr double kKr = 0.2126;
inline constexpr double kKb = 0.0722;
inline constexpr double kKg = 1.0 - kKr - kKb;
constexpr int32_t fixed(double value) {
    return static_cast<int32_t>(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}
inline constexpr double kLumaScale = 219.0 / 255.0;
inline constexpr double kCbScale = 224.0 / 255.0 / (2.0 * (1.0 - kKb));
inline constexpr double kCrScale = 224.0 / 255.0 / (2.0 * (1.0 - kKr));
inline constexpr int32_t kLuma[3] = {fixed(kLumaScale * kKr), fixed(kLumaScale* kKg),
                                     fixed(kLumaScale* kKb)};
inline constexpr int32_t kCb[3] = {fixed(-kCbScale * kKr), fixed(-kCbScale* kKg),
                                   fixed(kCbScale*(1.0 - kKb))};
inline constexpr int32_t kCr[3] = {fixed(kCrScale * (1.0 - kKr)), fixed(-kCrScale* kKg),
                                   fixed(-kCrScale* kKb)};
inline constexpr int32_t kLumaOffset = 16 << kFractionBits;
inline constexpr int32_t kChromaOffset = 128 << kFractionBits;
}  // namespace detail

struct YuvFixed {
    int32_t y, cb, cr;  // with kFractionBits fraction bits
};

constexpr YuvFixed to_fixed(uint8_t red, uint8_t green, uint8_t blue) {
    using namespace detail;
    return {kLumaOffset + kLuma[0] * red + kLuma[1] * green + kLuma[2] * blue,
            kChromaOffset + kCb[0] * red + kCb[1] * green + kCb[2] * blue,
            kChromaOffset + kCr[0] * red + kCr[1] * green + kCr[2] * blue};
}

// Rounds a sum of 2^extra_bits fixed-point values to their mean, 8 bits.
constexpr uint8_t round_fixed(int32_t value, int extra_bits = 0) {
    const int shift = kFractionBits + extra_bits;
    return static_cast<uint8_t>((value + (1 << (shift - 1))) >> shift);
}

}  // namespace lanterns::present::bt709
