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

// Runs a shell command; returns its exit code, `output` gets standard output.
int run_shell(const std::string& command, std::string* output = nullptr);

// The entries of the file's first video stream as ffprobe tells them
// (width, r_frame_rate, nb_read_frames, ...), frames counted by decoding.
std::map<std::string, std::string> probe_video(const std::filesystem::path& file);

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
