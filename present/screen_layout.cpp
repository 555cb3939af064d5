#include "present/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lanterns::present {

namespace {

PixelRect centred(int output_width, int output_height, int width, int height) {
    return PixelRect{(output_width - width) / 2, (output_height - height) / 2, width, height};
}

// The whole multiples closest to 5:6 (per source pixel of an 8:5 picture) that
// fit: the tallest that fits, then the width nearest to five sixths of it.
ScreenLayout integer_layout(int output_width, int output_height, int source_width,
                            int source_height) {
    const int most_x = output_width / source_width;
    const int most_y = output_height / source_height;
    int best_x = 1, best_y = 1;
    double best_error = 1e9;
    for (int y = most_y; y >= 1; --y) {
        const int x = std::clamp(static_cast<int>(std::lround(y * 5.0 / 6.0)), 1, most_x);
        const double error = std::abs(std::log(static_cast<double>(y) / x / 1.2));
        // A taller picture wins unless its shape is clearly worse.
        if (error + 0.1 < best_error) {
            best_x = x;
            best_y = y;
            best_error = error;
        }
    }
    ScreenLayout layout;
    layout.prescale_x = best_x;
    layout.prescale_y = best_y;
    layout.picture =
        centred(output_width, output_height, source_width * best_x, source_height * best_y);
    return layout;
}

}  // namespace

ScreenLayout layout_screen(int output_width, int output_height, int source_width, int source_height,
                           Scaling scaling) {
    // Integer scaling needs room for the picture at least once over.
    if (scaling == Scaling::integer && output_width >= source_width &&
        output_height >= source_height) {
        return integer_layout(output_width, output_height, source_width, source_height);
    }
    int width = output_width;
    int height = output_width * 3 / 4;
    if (height > output_height) {
        height = output_height;
        width = output_height * 4 / 3;
    }
    ScreenLayout layout;
    layout.picture = centred(output_width, output_height, width, height);
    layout.prescale_x = std::max(1, width / source_width);
    layout.prescale_y = std::max(1, height / source_height);
    layout.smooth =
        source_width * layout.prescale_x != width || source_height * layout.prescale_y != height;
    return layout;
}

WindowSize default_window_size(int usable_width, int usable_height) {
    const int fits = std::max(1, std::min(usable_width / 320, usable_height / 240));
    const int comfortable = std::min(usable_width * 4 / 5 / 320, usable_height * 4 / 5 / 240);
    const int multiple = std::min(fits, std::max(2, comfortable));
    return WindowSize{320 * multiple, 240 * multiple};
}

}  // namespace lanterns::present
