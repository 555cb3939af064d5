// Arithmetic that gives the same bits on every machine with IEEE-754 doubles:
// only +, -, *, / and sqrt, which the standard rounds exactly, and floor. The
// sample data is made with these, so its bytes do not depend on how a C
// library computes a sine or a power.
#pragma once

namespace lanterns::tools {

inline constexpr double kPi = 3.14159265358979323846;

double exact_sin(double radians);
double exact_cos(double radians);

// The n-th root of x >= 0 (n >= 2), by Newton's method from above.
double exact_root(double x, int n);

// The cube root of any x.
double exact_cbrt(double x);

// e to the power x, for |x| up to a few hundred.
double exact_exp(double x);

}  // namespace lanterns::tools
