/*
 * Turns the text of --size into checked pixel dimensions and back into text, and tells whether a
 * size is a whole multiple of the default one.
 */
#include "present/video_size.h"

#include <optional>

#include "present/whole_number.h"

namespace lanterns::present {

namespace {

constexpr int kSmallestWidth = 64;
constexpr int kSmallestHeight = 48;
constexpr int kLargestSide = 7680;

}  // namespace

Result<VideoSize> parse_video_size(const std::string& text) {
    const size_t cross = text.find('x');
    // Without an 'x' both halves stay empty and fail together below. The text is cut at the first
    // 'x', so 64x48x2 leaves "48x2" as the height, which is no whole number.
    const auto width =
        cross == std::string::npos ? std::nullopt : parse_whole_number<int>(text.substr(0, cross));
    const auto height =
        cross == std::string::npos ? std::nullopt : parse_whole_number<int>(text.substr(cross + 1));
    if (!width || !height) return Failure{"--size: not WIDTHxHEIGHT (1440x1080): " + text};
    if (*width < kSmallestWidth || *height < kSmallestHeight || *width > kLargestSide ||
        *height > kLargestSide) {
        return Failure{"--size " + text + ": from 64x48 to 7680x7680"};
    }
    if (*width % 2 != 0 || *height % 2 != 0) {
        return Failure{"--size " + text +
                       ": width and height must be even (the encoder needs that)"};
    }
    return VideoSize{*width, *height};
}

int exact_multiple(VideoSize size) {
    const VideoSize base;
    // 3200x2400 gives 2, as 1200 * 2 is 2400; 3200x2160 divides in width alone and gives 0.
    if (size.width % base.width != 0) return 0;
    const int multiple = size.width / base.width;
    return size.height == base.height * multiple ? multiple : 0;
}

std::string video_size_text(VideoSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace lanterns::present
