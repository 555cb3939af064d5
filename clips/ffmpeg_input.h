// One input file opened for FFmpeg's demuxers: the file is opened here and
// checked to be a regular file, and FFmpeg reads it through callbacks on
// that descriptor alone; any other file a demuxer asks for (a playlist's
// entries, an image2 pattern) is refused. RAII holders for what a decoding
// owns.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "machine/result.h"

namespace lanterns::clips {

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using CodecContextHandle = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFree>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFree>;
using ScalerHandle = std::unique_ptr<SwsContext, ScalerFree>;

std::string av_error_text(int error);

// An opened input: its demuxer context, reading through the descriptor.
class FfmpegInput {
  public:
    static Result<FfmpegInput> open(const std::string& path);
    FfmpegInput(FfmpegInput&&) noexcept;
    FfmpegInput& operator=(FfmpegInput&&) noexcept;
    ~FfmpegInput();

    AVFormatContext* format() const;

    struct State;

  private:
    explicit FfmpegInput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lanterns::clips
