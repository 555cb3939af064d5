/*
 * Sends one frame to an encoder and moves the packets that are ready into the container,
 * converting their times from the encoder's units to the stream's on the way. It drains the
 * encoder completely before returning, so the next send finds room. One packet object is reused
 * throughout.
 */
#include "frontend/recorder/ffmpeg_encode.h"

#include <algorithm>

#include "frontend/recorder/ffmpeg_handles.h"

namespace lanterns::frontend {

Status encode_and_write(AVFormatContext& format, const EncodedStream& out, const AVFrame* input) {
    if (const int error = avcodec_send_frame(out.codec, input); error < 0) {
        return Failure{av_error_text(error)};
    }
    while (true) {
        const int received = avcodec_receive_packet(out.codec, out.packet);
        // Both are normal ends of the loop: the encoder wants more input, or it has been emptied
        // after a null frame.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return Failure{av_error_text(received)};
        av_packet_rescale_ts(out.packet, out.codec->time_base, out.stream->time_base);
        AVPacket& packet = *out.packet;
        if (out.end_pts != INT64_MAX && packet.pts != AV_NOPTS_VALUE && packet.pts < out.end_pts) {
            // A packet without a duration lasts one unit of the encoder's
            // time base (a video frame), as the muxer would take it.
            const int64_t lasts =
                packet.duration > 0 ? packet.duration
                                    : av_rescale_q(1, out.codec->time_base, out.stream->time_base);
            // With a packet at 1000 lasting 100 and an end at 1040, the duration becomes 40. Both
            // values are already in the stream's time base here.
            packet.duration = std::min(lasts, out.end_pts - packet.pts);
        }
        out.packet->stream_index = out.stream->index;
        if (const int written = av_interleaved_write_frame(&format, out.packet); written < 0) {
            return Failure{av_error_text(written)};
        }
        // Output is buffered, so an earlier disk error may show up only in the I/O context and not
        // in the call's result.
        if (format.pb != nullptr && format.pb->error < 0) {
            return Failure{av_error_text(format.pb->error)};
        }
    }
}

}  // namespace lanterns::frontend
