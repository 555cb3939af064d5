// The one loop every stream of a recording writes through: a frame into the
// encoder, then every packet that comes out into the file.
#pragma once

#include <cstdint>

#include "base/result.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace lanterns::frontend {

struct EncodedStream {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;  // working space for the packets that come out
    // The end of the stream, in the stream's time base: a packet that would
    // last past it is cut short to it.
    int64_t end_pts = INT64_MAX;
};

// Sends `input` (null: the end, which empties the encoder) and writes the
// packets it gives back, with their times in the stream's time base. A
// failure says what FFmpeg said.
Status encode_and_write(AVFormatContext& format, const EncodedStream& out, const AVFrame* input);

}  // namespace lanterns::frontend
