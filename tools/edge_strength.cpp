/*
 * Blurs window images, takes the size of their gradients and scores two such results against each
 * other. edge_strength() runs measure_blur() and differences what it returns; edge_correlation()
 * expects two of those strength arrays, not images. All arrays hold the window row by row,
 * kWindowPixels long. A score of 0 can also come from a flat side, which has_edges() tells apart.
 */
#include "tools/edge_strength.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/exact_math.h"

namespace lanterns::tools {

namespace {

constexpr int kRadius = 6;  // three sigmas

// The Gaussian's weights at distances 0..kRadius, summing to 1 over
// -kRadius..kRadius.
const std::array<double, kRadius + 1>& gaussian_weights() {
    // Built on the first call and shared by all later ones.
    static const std::array<double, kRadius + 1> weights = [] {
        std::array<double, kRadius + 1> w{};
        double total = 0;
        for (int k = 0; k <= kRadius; ++k) {
            w[k] = exact_exp(-static_cast<double>(k * k) / 8.0);  // sigma 2: 2 sigma^2 = 8
            // Each weight but the middle one is used on both sides, so it counts twice in the
            // total. This makes the full sum 1, and a flat image keeps its level through the blur.
            total += k == 0 ? w[k] : 2 * w[k];
        }
        for (double& weight : w) weight /= total;
        return w;
    }();
    return weights;
}

}  // namespace

std::vector<double> measure_blur(const std::vector<double>& image) {
    const std::array<double, kRadius + 1>& w = gaussian_weights();
    std::vector<double> across(kWindowPixels), blurred(kWindowPixels);
    for (int y = 0; y < kWindowHeight; ++y) {
        const double* row = image.data() + y * kWindowWidth;
        for (int x = 0; x < kWindowWidth; ++x) {
            double sum = w[0] * row[x];
            for (int k = 1; k <= kRadius; ++k) {
                // Clamping repeats the edge pixel beyond the window: at x = 2 and k = 5 the left
                // sample is column 0. The weights therefore need no rescaling near the sides.
                sum += w[k] * (row[std::max(0, x - k)] + row[std::min(kWindowWidth - 1, x + k)]);
            }
            across[y * kWindowWidth + x] = sum;
        }
    }
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            double sum = w[0] * across[y * kWindowWidth + x];
            for (int k = 1; k <= kRadius; ++k) {
                sum += w[k] * (across[std::max(0, y - k) * kWindowWidth + x] +
                               across[std::min(kWindowHeight - 1, y + k) * kWindowWidth + x]);
            }
            blurred[y * kWindowWidth + x] = sum;
        }
    }
    return blurred;
}

std::vector<double> edge_strength(const WindowImage& image) {
    const std::vector<double> blurred =
        measure_blur(std::vector<double>(image.begin(), image.end()));
    std::vector<double> strength(kWindowPixels, 0);
    // Starting inside the border also keeps the neighbours read below, one pixel and one row away,
    // within the array.
    for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
        for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
            const int i = y * kWindowWidth + x;
            // The neighbours lie two pixels apart, so halving gives levels per pixel: 10 and 16 on
            // either side make 3.
            const double across = (blurred[i + 1] - blurred[i - 1]) / 2;
            const double down = (blurred[i + kWindowWidth] - blurred[i - kWindowWidth]) / 2;
            strength[i] = std::sqrt(across * across + down * down);
        }
    }
    return strength;
}

double edge_correlation(const std::vector<double>& shown, const std::vector<double>& input) {
    double sum_x = 0, sum_y = 0;
    int count = 0;
    for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
        for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
            sum_x += shown[y * kWindowWidth + x];
            sum_y += input[y * kWindowWidth + x];
            ++count;
        }
    }
    const double mean_x = sum_x / count, mean_y = sum_y / count;
    double xx = 0, yy = 0, xy = 0;
    for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
        for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
            const double a = shown[y * kWindowWidth + x] - mean_x;
            const double b = input[y * kWindowWidth + x] - mean_y;
            xx += a * a;
            yy += b * b;
            xy += a * b;
        }
    }
    // Without any variation on one side the division below would be 0 by 0.
    if (xx <= 0 || yy <= 0) return 0;
    // Scaling one side by a positive factor changes nothing: doubling `shown` doubles xy and makes
    // xx four times as large, whose root is again 2.
    return xy / std::sqrt(xx * yy);
}

bool has_edges(const std::vector<double>& strength) {
    // Below a hundredth of a level a pixel the gradient is rounding, not an
    // outline.
    return std::any_of(strength.begin(), strength.end(), [](double s) { return s > 0.01; });
}

}  // namespace lanterns::tools
