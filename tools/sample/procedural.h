// Small pieces for drawing procedural scenes that come out the same on every
// machine: an integer hash, value noise that can wrap horizontally, and
// colour arithmetic in linear light.
#pragma once

#include <cstdint>

#include "tools/colour.h"

namespace lanterns::tools {

// A well-mixed 32-bit hash of three integers.
uint32_t hash3(int32_t x, int32_t y, int32_t seed);
// The hash as a number in [0, 1).
double hash_unit(int32_t x, int32_t y, int32_t seed);

// Smooth value noise in [0, 1] on a grid of unit cells; with period > 0 it
// repeats every `period` cells along x.
double value_noise(double x, double y, int32_t seed, int32_t period = 0);

// Sum of `octaves` layers of value noise, each of twice the frequency and
// half the weight of the one before, scaled back to [0, 1].
double fractal_noise(double x, double y, int octaves, int32_t seed, int32_t period = 0);

double smoothstep(double edge0, double edge1, double x);
double clamp01(double x);

// A colour given as 6-bit DAC levels (0..63, fractions allowed), as the
// palette gives them.
LinearRgb rgb6(double r, double g, double b);
LinearRgb mix(const LinearRgb& x, const LinearRgb& y, double t);
LinearRgb add(const LinearRgb& x, const LinearRgb& y);
LinearRgb scale(const LinearRgb& x, double k);
LinearRgb modulate(const LinearRgb& x, const LinearRgb& y);

}  // namespace lanterns::tools
