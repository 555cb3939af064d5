// What the tests of the recorder need to look into a video file: ffprobe's
// view of the stream, ffmpeg's decoding of a frame, and a short run of the
// tests' own that a recorder can watch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace lanterns::testing {

// The entries of the file's first video stream as ffprobe tells them
// (width, r_frame_rate, nb_read_frames, ...), frames counted by decoding.
std::map<std::string, std::string> probe_video(const std::filesystem::path& file);
// The same for another stream: "a:0" is the first sound stream.
std::map<std::string, std::string> probe_stream(const std::filesystem::path& file,
                                                const std::string& selector);

// The file's first sound stream as ffmpeg decodes it: interleaved stereo.
std::vector<float> decode_audio(const std::filesystem::path& file);

// What a person sees, RGB, at 1600x1200 times `multiple`: a mode 13h pixel
// is 5x6 frame pixels at 1600x1200, a pixel of the 640x400 text render 2.5x3
// (columns of 3 and 2 in turn).
std::vector<uint8_t> as_shown(const machine::LatchedImage& image, int multiple = 1);

// A picture file's pixel: blocks of 8x8 of one index each.
uint8_t block_picture_pixel(int x, int y);

// The latched images of `lenses` with the picture file in `data`, played as
// the runner plays it with the silent song, a key pressed at `key_seconds`.
std::vector<machine::LatchedImage> lenses_images(const std::filesystem::path& data,
                                                 double key_seconds);

// Frame `n` (from 0) as ffmpeg decodes it, in a raw pixel format such as
// "yuv420p" (the decoder's own planes) or "rgb24".
std::vector<uint8_t> decode_frame(const std::filesystem::path& file, int n,
                                  const std::string& pixel_format);

// A run for a recorder to watch, standing in for a program: a palette of
// distinct colours, `frames` frames of mode 13h that differ from each other
// in every pixel, one per refresh, some unchanged refreshes, then a few of
// text mode with a line of text.
void play_tiny_run(machine::Machine& machine, int frames);

// The palette index of pixel (x, y) in frame `frame` of that run.
uint8_t tiny_run_pixel(int x, int y, int frame);

}  // namespace lanterns::testing
