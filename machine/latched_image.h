// The value that crosses the seam between the machine and its front ends.
//
// At every refresh start the display latches what VGA memory, the DAC and the
// video mode hold; each latch sink is handed that image. The window, the
// PNG dump, the video recorder and the tests' hashes are all sinks of it, and
// so are those that only need the instant: the sound track, which catches up
// with it, and the Ctrl+C handler, which may ask the run to stop there.
#pragma once

#include <array>
#include <cstdint>

namespace lanterns::machine {

enum class VideoMode : uint8_t {
    text80x25 = 0x03,
    graphics320x200 = 0x13,
};

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64000
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

struct TextCell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const TextCell&) const = default;
};

using Dac6 = std::array<uint8_t, 768>;  // 256 entries of red, green, blue, 0..63

struct LatchedImage {
    uint64_t refresh = 0;  // k of the instant R(k) the image was latched at
    VideoMode mode = VideoMode::text80x25;
    std::array<uint8_t, kScreenBytes> pixels{};             // mode 13h: palette indices
    std::array<TextCell, kTextColumns * kTextRows> text{};  // mode 03h
    Dac6 dac6{};

    // Whether a person would see the same picture: the refresh number aside,
    // and only the half (pixels or text) that the mode shows.
    bool same_picture(const LatchedImage& other) const;
};

// DAC levels are 6 bits; a display shows them as 8 bits by repeating the top
// bits into the bottom ones.
constexpr uint8_t dac6_to_rgb8(uint8_t level) {
    return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// What a front end may do to the machine while it is handed an image.
class InputPort {
  public:
    virtual ~InputPort() = default;
    // A key press into the BIOS keyboard buffer (scan code << 8 | ASCII).
    virtual void press_key(uint16_t key) = 0;
    // Ends the whole run at the next point where time passes.
    virtual void request_stop(int exit_code) = 0;
};

// Something handed each latched image, at the instant it is latched.
class LatchSink {
  public:
    virtual ~LatchSink() = default;
    virtual void on_latch(const LatchedImage& image, InputPort& input) = 0;
};

}  // namespace lanterns::machine
