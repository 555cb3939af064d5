#include "tools/exact_math.h"

#include <cmath>

namespace lanterns::tools {

namespace {

// Taylor series of the sine on [-pi/2, pi/2]; the terms up to x^21 reach the
// last bit of a double there.
double sin_near_zero(double x) {
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int k = 1; k <= 10; ++k) {
        term = -term * x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

}  // namespace

double exact_sin(double radians) {
    const double turns = std::floor(radians / (2 * kPi) + 0.5);
    double x = radians - turns * (2 * kPi);  // now in [-pi, pi]
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    return sin_near_zero(x);
}

double exact_cos(double radians) {
    return exact_sin(radians + kPi / 2);
}

double exact_root(double x, int n) {
    if (x <= 0) return 0;
    auto power = [](double y, int k) {
        double p = 1;
        for (int i = 0; i < k; ++i) p *= y;
        return p;
    };
    // Start above the root within a factor of 2 (halving is exact), then
    // Newton's method, which falls monotonically from above the root; it
    // stops where rounding no longer lets it fall.
    double y = x > 1 ? x : 1;
    while (power(y / 2, n) >= x) y /= 2;
    for (int step = 0; step < 200; ++step) {
        const double next = ((n - 1) * y + x / power(y, n - 1)) / n;
        if (!(next < y)) break;
        y = next;
    }
    return y;
}

double exact_cbrt(double x) {
    return x < 0 ? -exact_root(-x, 3) : exact_root(x, 3);
}

double exact_exp(double x) {
    // Halve x until the series converges fast, then square back up: each
    // halving and squaring is one exact operation or one rounding.
    int halvings = 0;
    while (x > 0.5 || x < -0.5) {
        x /= 2;
        ++halvings;
    }
    double term = 1, sum = 1;
    for (int k = 1; k <= 20; ++k) {
        term = term * x / k;
        sum += term;
    }
    for (int i = 0; i < halvings; ++i) sum *= sum;
    return sum;
}

}  // namespace lanterns::tools
