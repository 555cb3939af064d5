// The size of a recording's frames or a screenshot, in pixels.
//
// 1600x1200 (the default) shows each mode 13h pixel as a block 5 wide and 6
// tall: square pixels and an exact 4:3 picture. Its whole multiples
// (3200x2400, 4800x3600) are blocks too. Any other size is drawn the way the
// window draws with sharp scaling: a whole-number prescale, then a smooth fit
// into the largest 4:3 rectangle, black bars around it when the size is not
// 4:3.
#pragma once

#include <string>

#include "base/result.h"

namespace lanterns::present {

struct VideoSize {
    int width = 1600;
    int height = 1200;
    bool operator==(const VideoSize&) const = default;
};

// "WxH": both even (the 4:2:0 encoder needs even sizes), from 64x48 to
// 7680x7680; anything else fails with one line naming the text.
Result<VideoSize> parse_video_size(const std::string& text);

// j when the size is 1600j x 1200j (every pixel an exact block of 5j x 6j),
// else 0.
int exact_multiple(VideoSize size);

std::string video_size_text(VideoSize size);

}  // namespace lanterns::present
