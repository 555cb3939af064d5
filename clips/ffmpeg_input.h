// One input file opened for FFmpeg's demuxers: the file is opened here and
// checked to be a regular file, and FFmpeg reads it through callbacks on
// that descriptor alone; its demuxer is chosen by content from an allowed
// list, and any other file a demuxer asks for is refused.
#pragma once

#include <memory>
#include <string>

#include "av/ffmpeg_handles.h"
#include "base/result.h"

namespace lanterns::clips {

using av::av_error_text;
using av::CodecContextHandle;
using av::FrameHandle;
using av::PacketHandle;
using av::ScalerHandle;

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
