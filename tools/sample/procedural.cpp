/*
 * Makes repeatable noise and mixes colours in linear light. hash3 turns grid coordinates and a
 * seed into bits, value_noise blends the values at four grid corners, and fractal_noise adds up
 * octaves of that. Nothing is carried from call to call except a colour table filled on first use,
 * so points can be asked for in any order.
 */
#include "tools/sample/procedural.h"

#include <array>
#include <cmath>

namespace lanterns::tools {

uint32_t hash3(int32_t x, int32_t y, int32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Divides by 2 to the 32nd, so the result is at least 0 and below 1.
double hash_unit(int32_t x, int32_t y, int32_t seed) {
    return hash3(x, y, seed) / 4294967296.0;
}

double value_noise(double x, double y, int32_t seed, int32_t period) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto corner = [&](int32_t cx, int32_t cy) {
        // Only x wraps. The remainder of a negative number is negative in C++, hence the second
        // step: with period 8, -1 becomes 7.
        if (period > 0) cx = ((cx % period) + period) % period;
        return hash_unit(cx, cy, seed);
    };
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

double fractal_noise(double x, double y, int octaves, int32_t seed, int32_t period) {
    double sum = 0, weight = 1, total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * value_noise(x, y, seed + octave * 101, period);
        total += weight;
        x *= 2;
        y *= 2;
        // Grows along with x, so every octave repeats over the same stretch of the original x. A
        // period of 0 stays 0 and means no wrapping.
        period *= 2;
        weight /= 2;
    }
    // Brings the sum back to the range of a single octave: three octaves weigh 1 + 0.5 + 0.25 =
    // 1.75. At least one octave is needed.
    return sum / total;
}

double clamp01(double x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// The edges must differ, as their distance is a divisor. Given in falling order they make a
// falling ramp: edges 1 and 0 at x = 0.25 give t = 0.75 and a result of about 0.84.
double smoothstep(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

namespace {

// Whole levels come from a table: scenes name colours many times a pixel.
double level6_to_linear(double level) {
    static const std::array<double, 64> table = [] {
        std::array<double, 64> values{};
        for (int i = 0; i < 64; ++i) values[i] = srgb_to_linear(i / 63.0);
        return values;
    }();
    // Fractional levels and those outside 0..63 cannot index the table and are converted directly.
    if (level >= 0 && level <= 63 && level == std::floor(level))
        return table[static_cast<int>(level)];
    return srgb_to_linear(level / 63);
}

}  // namespace

LinearRgb rgb6(double r, double g, double b) {
    return LinearRgb{level6_to_linear(r), level6_to_linear(g), level6_to_linear(b)};
}

LinearRgb mix(const LinearRgb& x, const LinearRgb& y, double t) {
    return LinearRgb{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t};
}

LinearRgb add(const LinearRgb& x, const LinearRgb& y) {
    return LinearRgb{x.r + y.r, x.g + y.g, x.b + y.b};
}

LinearRgb scale(const LinearRgb& x, double k) {
    return LinearRgb{x.r * k, x.g * k, x.b * k};
}

LinearRgb modulate(const LinearRgb& x, const LinearRgb& y) {
    return LinearRgb{x.r * y.r, x.g * y.g, x.b * y.b};
}

}  // namespace lanterns::tools
