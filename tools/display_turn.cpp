/*
 * Reduces a display matrix to a side swap and two mirrors, then builds the shown frame pixel by
 * pixel, fetching each from its stored place. The view returned points either into the caller's
 * frame or into the turner's own buffer, so a later turn may overwrite it.
 */
#include "tools/display_turn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lanterns::tools {

DisplayTurn turn_of_matrix(const std::array<int32_t, 9>& matrix) {
    // Widened to 64 bits so that the magnitude of the lowest int32 and the sums below cannot
    // overflow.
    const int64_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    DisplayTurn turn;
    // Whichever pair of entries is larger says whether x goes to x or to y.
    turn.swaps_sides = std::llabs(b) + std::llabs(c) > std::llabs(a) + std::llabs(d);
    if (turn.swaps_sides) {
        // x' follows y (c), y' follows x (b).
        turn.mirror_x = c < 0;
        turn.mirror_y = b < 0;
    } else {
        turn.mirror_x = a < 0;
        turn.mirror_y = d < 0;
    }
    return turn;
}

PixelView FrameTurner::turn(const PixelView& frame, const DisplayTurn& turn) {
    if (!turn.turns() || frame.data == nullptr) return frame;
    const int width = turn.swaps_sides ? frame.height : frame.width;
    const int height = turn.swaps_sides ? frame.width : frame.height;
    const auto channels = static_cast<size_t>(frame.channels);
    pixels_.resize(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = pixels_.data() + static_cast<size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x, out += channels) {
            // The stored pixel that shows at (x, y).
            const int along = turn.mirror_x ? width - 1 - x : x;
            const int down = turn.mirror_y ? height - 1 - y : y;
            // The mirrors count in shown coordinates, so they come before the swap: with b =
            // 65536, c = -65536 and a = d = 0, only mirror_x is set, and shown (0, 0) comes from
            // stored column 0 of the last row.
            const int stored_x = turn.swaps_sides ? down : along;
            const int stored_y = turn.swaps_sides ? along : down;
            std::memcpy(out,
                        frame.data + static_cast<size_t>(stored_y) * frame.stride_bytes +
                            static_cast<size_t>(stored_x) * channels,
                        channels);
        }
    }
    return PixelView{
        width,          height,
        frame.channels, static_cast<size_t>(width) * channels,
        pixels_.data(), turn.swaps_sides ? 1 / frame.pixel_aspect : frame.pixel_aspect};
}

}  // namespace lanterns::tools
