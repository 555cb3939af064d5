// Where a picture goes in a window: 4:3, as large as fits, black bars around.
//
// Mode 13h is 320x200 and text mode is drawn as 640x400; both fill a 4:3
// screen, so each of their pixels is 5 wide for 6 tall. Sharp scaling first
// multiplies each pixel by whole numbers (nearest neighbour) and then fits
// that smoothly to the 4:3 rectangle, so edges stay crisp without the uneven
// columns of a plain nearest-neighbour stretch. Integer scaling uses whole
// multiples only, choosing the pair closest to 5:6 that fits.
#pragma once

namespace lanterns::present {

enum class Scaling {
    sharp,    // whole-number prescale, then a smooth fit to 4:3
    integer,  // whole-number multiples only, the aspect as close as fits;
              // sharp where not even one multiple fits
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct ScreenLayout {
    PixelRect picture;   // where the picture lands in the output
    int prescale_x = 1;  // whole-number multiples of the source pixels
    int prescale_y = 1;
    bool smooth = false;  // whether the prescaled picture is stretched smoothly
};

// `output` is the drawable size, `source` the picture's size (320x200 or
// 640x400; any 8:5 size works).
ScreenLayout layout_screen(int output_width, int output_height, int source_width, int source_height,
                           Scaling scaling);

struct WindowSize {
    int width = 0;
    int height = 0;
};

// A 4:3 window of whole multiples of 320x240 that takes up to about 80% of
// the usable screen, at least 640x480 where the screen is that large.
WindowSize default_window_size(int usable_width, int usable_height);

}  // namespace lanterns::present
