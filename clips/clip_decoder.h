// Reading the frames of a clip: a video in any container and codec FFmpeg's
// libraries know, an animated GIF (our own reader, tools/gif_reader.h, by the
// rule the page reads it with), or an image sequence named with a number
// pattern (frame%03d.png). The frames come out in presentation order as
// 8-bit RGB or RGBA.
//
// The files are opened here, never by FFmpeg: each must be a regular file
// (a FIFO would wait for ever, a device never end), and FFmpeg reads it only
// through the descriptor opened for it, so a name is never taken for a
// protocol (a colon in it). The demuxer is chosen by the file's content
// from a list of containers and image formats (MP4/MOV, Matroska/WebM, AVI,
// MPEG-TS, Ogg, GIF, APNG, still images); lists and playlists, which name
// other files or addresses, are refused before anything is opened. Frames larger than 16384 pixels
// a side or 60 megapixels are refused before they are decoded.
//
// Palette and RGB frames (GIF, PNG) are converted exactly; frames of video
// (YUV) are made no larger than 480 rows (or columns, whichever is fewer) by
// area averaging as they are converted, which is all the effect's window can
// show.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "tools/stroke_window.h"

namespace lanterns::clips {

// Frames of an image sequence follow one another at this rate.
inline constexpr double kSequenceFramesPerSecond = 25;

struct ClipSummary {
    std::string kind;  // "h264 video", "GIF", "image sequence of 40 PNG files", ...
    int width = 0;
    int height = 0;
    int frames = 0;           // frames decoded
    double end_seconds = 0;   // when the last frame decoded ends
    bool reached_end = true;  // false when the caller stopped the decoding
};

// What becomes of the frames, each with its start in seconds from the clip's
// start. `wants` is asked in presentation order as each frame is decoded;
// false stops the decoding there. `keep` makes what is kept of a wanted
// frame (the frame laid into the window) and may run on several threads at
// once; `take` gets what was kept, in presentation order, one call at a time.
struct FrameSink {
    std::function<bool(double time_seconds)> wants;
    std::function<tools::WindowImage(const tools::PixelView& frame)> keep;
    std::function<void(double time_seconds, tools::WindowImage kept)> take;
};

// How the work is spread over threads; the frames kept are the same bytes
// however it is.
struct DecodeThreads {
    // Threads of FFmpeg's own decoder (frame threading); 0: one a core, at
    // most 4 (each more holds some 14 MB at 1080p and gains little).
    int decoder = 0;
    // Threads that convert and keep the frames while the next ones are
    // decoded; 0: one a core, at most 4; -1: none, all on the caller's.
    int workers = 0;
};

// Whether `path` names an image sequence: a file name with one number
// pattern, %d or %0Nd.
bool is_sequence_pattern(const std::string& path);

// For an image sequence's pattern and the name of another file: the file of
// the sequence, in the pattern's folder, whose name is that file's name, when
// the name fits the pattern (a writer checks that it does not replace one).
std::optional<std::string> sequence_file_like(const std::string& pattern, const std::string& path);

// Decodes from the frame that shows at `from_seconds` on (seeking there when
// the clip allows it) until the sink says stop. One line naming the input when
// it cannot be read or decoded or holds no video.
Result<ClipSummary> decode_clip(const std::string& path, double from_seconds, const FrameSink& sink,
                                const DecodeThreads& threads = {});

}  // namespace lanterns::clips
