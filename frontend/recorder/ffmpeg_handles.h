// RAII holders for the FFmpeg objects the recorder owns: the shared ones of
// av/, and the output file's. Shared by the video and the audio side of a
// recording.
#pragma once

#include <memory>

#include "av/ffmpeg_handles.h"

namespace lanterns::frontend {

using av::av_error_text;
using av::CodecContextHandle;
using av::FrameHandle;
using av::PacketHandle;

struct OutputFormatFree {
    void operator()(AVFormatContext* format) const {
        if (format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
using OutputFormatHandle = std::unique_ptr<AVFormatContext, OutputFormatFree>;

}  // namespace lanterns::frontend
