// The frames of a GIF as a person sees them played, read by our own code so
// that the command and the page (every browser engine alike) take the same
// frames at the same times from the same file.
//
// The rule, in one place:
// - The canvas is the logical screen (or, where that says 0 wide or high,
//   the first image's extent); it starts transparent, and transparent pixels
//   are laid over black. Images are clipped to it.
// - Every image is one shown frame, drawn over what the canvas holds: its
//   pixels of the transparent index (of the graphic control extension just
//   before it) leave the canvas as it was; an index beyond the colour table
//   is black.
// - After an image is shown, its disposal: 0, 1 and 4..7 leave it; 2 clears
//   its rectangle to transparent; 3 puts back what the canvas held before it
//   was drawn.
// - A frame lasts the delay of its graphic control extension in hundredths
//   of a second; a delay of 0 or 1, or none (no extension), lasts
//   kGifShortestDelayHundredths, as browsers play them. A frame starts where
//   the one before it ended; its time in seconds is its hundredths x 0.01.
// - Damage (a block of an unknown kind, LZW codes that cannot be, bytes that
//   end early) ends the reading where it is: what was decoded of an image
//   shows, and the frames before it stand. A GIF with no image is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/stroke_window.h"

namespace lanterns::tools {

// What a frame of delay 0 or 1 (or none) lasts, in hundredths of a second.
inline constexpr int kGifShortestDelayHundredths = 10;

// Whether `head` starts with a GIF's signature.
bool is_gif(std::span<const uint8_t> head);

// How many images the GIF holds, found without decoding them (up to
// `most`): 1 is a still picture, more a clip.
int count_gif_images(std::span<const uint8_t> bytes, int most = 2);

// Reads the shown frames one after another. The bytes must outlive it.
class GifReader {
  public:
    // Reads the header and the screen; one line naming `name` when the
    // bytes are not a GIF or its canvas is larger than an image that is read.
    static Result<GifReader> open(std::span<const uint8_t> bytes, const std::string& name);

    // The next shown frame: true with it in frame(), false after the last.
    // Fails (naming the input) only when the GIF holds no image at all, or an
    // image larger than one that is read.
    Result<bool> next_frame();

    // The canvas as RGB over black.
    PixelView frame() const;
    int64_t start_hundredths() const { return start_hundredths_; }
    int delay_hundredths() const { return delay_hundredths_; }
    int frames_read() const { return frames_read_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    friend int count_gif_images(std::span<const uint8_t> bytes, int most);
    GifReader(std::span<const uint8_t> bytes, std::string name)
        : bytes_(bytes), name_(std::move(name)) {}

    uint8_t byte();
    unsigned word();
    bool skip_sub_blocks();
    std::vector<uint8_t> read_colour_table(int entries);
    void read_control_extension();
    Result<bool> read_image();
    void make_canvas(int width, int height);
    void dispose_previous();

    std::span<const uint8_t> bytes_;
    std::string name_;
    size_t at_ = 0;
    bool ended_ = false;
    bool damaged_ = false;
    int screen_width_ = 0;
    int screen_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> global_table_;  // 256 RGB entries, unused ones black
    bool has_global_table_ = false;
    // The canvas as RGB, its transparent pixels black (as they are shown).
    std::vector<uint8_t> rgb_;
    // The control extension waiting for the next image.
    int next_delay_ = 0;
    int next_disposal_ = 0;
    int next_transparent_ = -1;
    // What the last shown image asks to be done once it is replaced.
    int pending_disposal_ = 0;
    int pending_left_ = 0, pending_top_ = 0, pending_width_ = 0, pending_height_ = 0;
    std::vector<uint8_t> saved_rgb_;
    int64_t start_hundredths_ = 0;
    int delay_hundredths_ = 0;
    int frames_read_ = 0;
};

}  // namespace lanterns::tools
