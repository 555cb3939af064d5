/*
 * Turns the mismatch between a shown window and its target into a direction for moving pixels. A
 * Target is built once for an input frame and then passed to slope() with each shown window. Both
 * go through gradients(), which blurs and takes central differences; slope() then forms a residual
 * vector at each pixel, spreads it back onto the neighbours and blurs again. The member buffers
 * are scratch shared by these steps and overwritten on every call, so one object cannot serve two
 * calls at once.
 */
#include "tools/outline_error.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/edge_strength.h"
#include "tools/exact_math.h"

namespace lanterns::tools {

namespace {

// Three sigmas on each side; weights beyond that are dropped, and gaussian() divides by the sum of
// those kept.
constexpr int kRadius = 6;
constexpr float kShadingBrightnessWeight = 0.05f;
// Below this a gradient has no direction worth following.
constexpr float kLeastLength = 0.05f;

// The measure's Gaussian (sigma 2) at distances 0..kRadius, summing to 1.
std::array<float, kRadius + 1> gaussian() {
    std::array<double, kRadius + 1> w{};
    double total = 0;
    for (int k = 0; k <= kRadius; ++k) {
        w[k] = exact_exp(-static_cast<double>(k * k) / 8.0);
        // Distance 0 occurs once in the full kernel, the others on both sides, so they count twice
        // in the total.
        total += k == 0 ? w[k] : 2 * w[k];
    }
    std::array<float, kRadius + 1> weights{};
    for (int k = 0; k <= kRadius; ++k) weights[k] = static_cast<float>(w[k] / total);
    return weights;
}

const std::array<float, kRadius + 1>& kernel() {
    // Worked out on the first call and shared by every later one.
    static const std::array<float, kRadius + 1> weights = gaussian();
    return weights;
}

// `image` blurred by the Gaussian into `out`, its edges held beyond the
// window.
void blur(const std::vector<float>& image, std::vector<float>& scratch, std::vector<float>& out) {
    const std::array<float, kRadius + 1>& w = kernel();
    scratch.resize(kWindowPixels);
    out.resize(kWindowPixels);
    std::array<float, kWindowWidth + 2 * kRadius> padded{};
    for (int y = 0; y < kWindowHeight; ++y) {
        const float* row = image.data() + y * kWindowWidth;
        // Repeating the end pixels six times lets the inner loops run without bounds checks, and a
        // flat row keeps its level right up to the edge.
        std::fill_n(padded.begin(), kRadius, row[0]);
        std::copy_n(row, kWindowWidth, padded.begin() + kRadius);
        std::fill_n(padded.begin() + kRadius + kWindowWidth, kRadius, row[kWindowWidth - 1]);
        float* into = scratch.data() + y * kWindowWidth;
        const float* centre = padded.data() + kRadius;
        for (int x = 0; x < kWindowWidth; ++x) into[x] = w[0] * centre[x];
        for (int k = 1; k <= kRadius; ++k) {
            for (int x = 0; x < kWindowWidth; ++x)
                into[x] += w[k] * (centre[x - k] + centre[x + k]);
        }
    }
    for (int y = 0; y < kWindowHeight; ++y) {
        float* into = out.data() + y * kWindowWidth;
        const float* centre = scratch.data() + y * kWindowWidth;
        for (int x = 0; x < kWindowWidth; ++x) into[x] = w[0] * centre[x];
        for (int k = 1; k <= kRadius; ++k) {
            // Clamping the row number repeats the top and bottom rows: at y = 2 and k = 5, above
            // is row 0 and below is row 7.
            const float* above = scratch.data() + std::max(0, y - k) * kWindowWidth;
            const float* below = scratch.data() + std::min(kWindowHeight - 1, y + k) * kWindowWidth;
            for (int x = 0; x < kWindowWidth; ++x) into[x] += w[k] * (above[x] + below[x]);
        }
    }
}

// E per unit length of a long run raised by one level: the rows of the
// window it lifts, blurred down the column, their central differences (and,
// for shading, brightness) squared.
double curvature_of_a_run(float brightness_weight) {
    // The lifted rows 19..21 spread over 13..27 once blurred, well inside the 40, so the ends cut
    // nothing off.
    constexpr int kSize = 40, kRow = 20;
    const std::array<float, kRadius + 1>& w = kernel();
    std::array<double, kSize> lifted{}, blurred{};
    lifted[kRow - 1] = 3.0 / 8;
    lifted[kRow] = 2.0 / 8;
    lifted[kRow + 1] = 3.0 / 8;
    for (int y = 0; y < kSize; ++y) {
        for (int k = -kRadius; k <= kRadius; ++k) {
            if (y + k >= 0 && y + k < kSize) blurred[y] += w[std::abs(k)] * lifted[y + k];
        }
    }
    double total = 0;
    for (int y = 1; y + 1 < kSize; ++y) {
        const double down = (blurred[y + 1] - blurred[y - 1]) / 2;
        total += down * down + brightness_weight * blurred[y] * blurred[y];
    }
    return total;
}

}  // namespace

// The curvature depends on the painting alone, so it is worked out once here; outlines pass weight
// 0, which leaves just the squared differences.
OutlineError::OutlineError(Painting painting, double scale)
    : painting_(painting),
      scale_(scale),
      run_curvature_(
          curvature_of_a_run(painting == Painting::shading ? kShadingBrightnessWeight : 0)) {}

void OutlineError::gradients(const std::vector<float>& image, std::vector<float>& across,
                             std::vector<float>& down) {
    blur(image, scratch_, blurred_);
    // Only the pixels the figure compares: their neighbours are all in the
    // window.
    across.assign(kWindowPixels, 0);
    // The border stays zero, and slope() relies on that: border pixels then add nothing to its
    // field.
    down.assign(kWindowPixels, 0);
    const float* b = blurred_.data();
    for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
        for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
            const int i = y * kWindowWidth + x;
            across[i] = (b[i + 1] - b[i - 1]) / 2;
            down[i] = (b[i + kWindowWidth] - b[i - kWindowWidth]) / 2;
        }
    }
}

// The scale is not applied here; slope() multiplies it in.
OutlineError::Target OutlineError::target(const std::vector<float>& levels) {
    Target t;
    t.levels = levels;
    gradients(levels, t.across, t.down);
    t.length.resize(kWindowPixels);
    for (int i = 0; i < kWindowPixels; ++i)
        t.length[i] = std::sqrt(t.across[i] * t.across[i] + t.down[i] * t.down[i]);
    return t;
}

void OutlineError::slope(const Target& target, const std::vector<float>& shown,
                         std::vector<float>& out) {
    const std::vector<float>& target_levels = target.levels;
    const std::vector<float>& target_across_ = target.across;
    const std::vector<float>& target_down_ = target.down;
    const std::vector<float>& target_length_ = target.length;
    // The field whose divergence, blurred, is the slope: per pixel a vector
    // (across, down), held in across_ and down_.
    if (painting_ == Painting::shading) {
        // field_ is borrowed for the difference here; gradients() has finished reading it before
        // it is cleared for the sums below.
        std::vector<float>& difference = field_;
        difference.resize(kWindowPixels);
        for (int i = 0; i < kWindowPixels; ++i)
            difference[i] = shown[i] - static_cast<float>(scale_) * target_levels[i];
        gradients(difference, across_, down_);
    } else {
        gradients(shown, across_, down_);
        const float b = static_cast<float>(scale_);
        for (int i = 0; i < kWindowPixels; ++i) {
            const float length = std::sqrt(across_[i] * across_[i] + down_[i] * down_[i]);
            const float off = length - b * target_length_[i];
            // Keeps the direction and swaps the length for the error in length: a gradient (3, 4)
            // has length 5, and against a scaled target length of 2 it becomes (1.8, 2.4). The
            // threshold also keeps the division away from zero.
            if (length > kLeastLength) {
                across_[i] = across_[i] / length * off;
                down_[i] = down_[i] / length * off;
            } else if (target_length_[i] > kLeastLength) {
                // The shown window is nearly flat here, so the target lends its direction. off is
                // then usually negative, which points the field against the target's gradient.
                across_[i] = target_across_[i] / target_length_[i] * off;
                down_[i] = target_down_[i] / target_length_[i] * off;
            } else {
                across_[i] = down_[i] = 0;
            }
        }
    }
    // D' of the field (the transpose of the central differences), then the
    // Gaussian; only the pixels the figure compares count.
    field_.assign(kWindowPixels, 0);
    for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
        for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
            const int i = y * kWindowWidth + x;
            // The difference at i took half of i + 1 less half of i - 1, so its transpose hands
            // the value back to those two with the same signs. Sums may land one pixel inside the
            // border, which is still within the window.
            field_[i + 1] += across_[i] / 2;
            field_[i - 1] -= across_[i] / 2;
            field_[i + kWindowWidth] += down_[i] / 2;
            field_[i - kWindowWidth] -= down_[i] / 2;
        }
    }
    if (painting_ == Painting::shading) {
        for (int y = kEdgeBorder; y < kWindowHeight - kEdgeBorder; ++y) {
            for (int x = kEdgeBorder; x < kWindowWidth - kEdgeBorder; ++x) {
                const int i = y * kWindowWidth + x;
                // blurred_ still holds the blurred difference from gradients(); the final blur
                // below writes to scratch_ and out instead.
                field_[i] += kShadingBrightnessWeight * blurred_[i];
            }
        }
    }
    blur(field_, scratch_, out);
}

}  // namespace lanterns::tools
