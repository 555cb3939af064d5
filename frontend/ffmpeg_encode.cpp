/*
 * Passes one frame to an encoder and writes every packet it then has ready. A null input starts
 * the drain, which ends with AVERROR_EOF; AVERROR(EAGAIN) only means that the encoder wants
 * another frame, so both count as success.
 */
#include "frontend/ffmpeg_encode.h"

#include "frontend/ffmpeg_handles.h"

namespace lanterns::frontend {

Status encode_and_write(AVFormatContext& format, const EncodedStream& out, const AVFrame* input) {
    if (const int error = avcodec_send_frame(out.codec, input); error < 0) {
        return Failure{av_error_text(error)};
    }
    while (true) {
        const int received = avcodec_receive_packet(out.codec, out.packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return Failure{av_error_text(received)};
        // The encoder counts time in its own base, while the muxer expects the stream's.
        av_packet_rescale_ts(out.packet, out.codec->time_base, out.stream->time_base);
        out.packet->stream_index = out.stream->index;
        if (const int written = av_interleaved_write_frame(&format, out.packet); written < 0) {
            return Failure{av_error_text(written)};
        }
        if (format.pb != nullptr && format.pb->error < 0) {
            return Failure{av_error_text(format.pb->error)};
        }
    }
}

}  // namespace lanterns::frontend
