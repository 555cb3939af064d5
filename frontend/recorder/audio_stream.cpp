/*
 * Cuts the run's sound into encoder-sized blocks and writes them as one audio stream of a
 * container that someone else opens and closes. Adding the stream configures and opens the encoder
 * and must come before the container's header is written. Incoming floats pass through the sound
 * cut, are converted to the encoder's sample layout, and go out through the shared
 * encode-and-write loop. The first failure is kept, and later calls return it without encoding
 * more. Finishing sends the remainder and then empties the encoder, so it is the last call.
 */
#include "frontend/recorder/audio_stream.h"

#include <algorithm>
#include <cmath>

#include "frontend/recorder/ffmpeg_encode.h"
#include "frontend/recorder/ffmpeg_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace lanterns::frontend {

namespace {

constexpr int64_t kAacBitRate = 192000;
constexpr int kFlacBits = 24;

}  // namespace

struct AudioStream::Impl {
    // The container and the stream in it are borrowed: the stream is freed with the container. The
    // codec, frame and packet are owned here.
    AVFormatContext* format = nullptr;
    Codec kind = Codec::aac;
    CodecContextHandle codec;
    FrameHandle frame;
    PacketHandle packet;
    AVStream* stream = nullptr;
    int frame_size = 0;

    // Fills the encoder's frame from interleaved floats: planar floats for
    // AAC, 24-bit integers (in 32) for FLAC.
    void fill(const float* stereo, int frames) {
        frame->nb_samples = frames;
        if (kind == Codec::aac) {
            auto* left = reinterpret_cast<float*>(frame->data[0]);
            auto* right = reinterpret_cast<float*>(frame->data[1]);
            for (int i = 0; i < frames; ++i) {
                left[i] = stereo[2 * i];
                right[i] = stereo[2 * i + 1];
            }
            return;
        }
        auto* out = reinterpret_cast<int32_t*>(frame->data[0]);
        // The scale is 8388607, so full level in either direction fits 24 bits. The product then
        // moves up 8 bits, because the encoder takes the sample from the top of the 32-bit word:
        // 0.5 becomes 4194304 and is stored as 1073741824. Clamping first keeps louder input from
        // overflowing.
        constexpr double kScale = (1 << (kFlacBits - 1)) - 1;
        for (int i = 0; i < 2 * frames; ++i) {
            const double level = std::clamp(static_cast<double>(stereo[i]), -1.0, 1.0);
            out[i] = static_cast<int32_t>(std::lround(level * kScale)) * (1 << (32 - kFlacBits));
        }
    }
};

Result<std::unique_ptr<AudioStream>> AudioStream::add(AVFormatContext* format, Codec codec) {
    auto impl = std::make_unique<Impl>();
    impl->format = format;
    impl->kind = codec;
    const AVCodec* encoder =
        avcodec_find_encoder(codec == Codec::aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
    if (encoder == nullptr) {
        return Failure{codec == Codec::aac ? "this FFmpeg has no AAC encoder"
                                           : "this FFmpeg has no FLAC encoder"};
    }
    impl->codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext& c = *impl->codec;
    c.sample_rate = static_cast<int>(player::kSampleRateHz);
    // One unit is one sample frame, which lets the running count of frames serve as the timestamp.
    c.time_base = AVRational{1, c.sample_rate};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c.ch_layout, &stereo);
    if (codec == Codec::aac) {
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.bit_rate = kAacBitRate;
    } else {
        c.sample_fmt = AV_SAMPLE_FMT_S32;
        c.bits_per_raw_sample = kFlacBits;
    }
    // Containers with this flag want the codec's setup data in their header instead of in the
    // packets. The encoder reads the flag when it opens, so it has to be set before that.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int error = avcodec_open2(&c, encoder, nullptr); error < 0) {
        return Failure{"cannot start the audio encoder (" + av_error_text(error) + ")"};
    }
    // Known only once the encoder is open. Zero means the encoder takes blocks of any length, and
    // 4096 frames is then used.
    impl->frame_size = c.frame_size > 0 ? c.frame_size : 4096;
    impl->stream = avformat_new_stream(format, nullptr);
    impl->frame.reset(av_frame_alloc());
    impl->packet.reset(av_packet_alloc());
    if (impl->stream == nullptr || impl->frame == nullptr || impl->packet == nullptr ||
        avcodec_parameters_from_context(impl->stream->codecpar, &c) < 0) {
        return Failure{"out of memory"};
    }
    impl->stream->time_base = c.time_base;
    AVFrame& f = *impl->frame;
    f.format = c.sample_fmt;
    f.sample_rate = c.sample_rate;
    av_channel_layout_copy(&f.ch_layout, &c.ch_layout);
    // The buffer is allocated for a full block; fill() lowers the count for a shorter last one.
    f.nb_samples = impl->frame_size;
    if (av_frame_get_buffer(&f, 0) < 0) {
        return Failure{"out of memory"};
    }
    return std::unique_ptr<AudioStream>(new AudioStream(std::move(impl)));
}

AudioStream::AudioStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioStream::~AudioStream() = default;

Status AudioStream::take(std::span<const float> stereo) {
    if (!failure_) return failure_;
    cut_.take(stereo);
    return encode_pending(false);
}

Status AudioStream::encode_pending(bool all) {
    if (!failure_) return failure_;
    Impl& impl = *impl_;
    cut_.drain(static_cast<size_t>(impl.frame_size), all, [&](std::span<const float> stereo) {
        // The encoder may still hold a reference to the last block, in which case this gives the
        // frame a buffer of its own before it is overwritten.
        if (const int error = av_frame_make_writable(impl.frame.get()); error < 0) {
            failure_ = Failure{av_error_text(error)};
            return false;
        }
        const int frames = static_cast<int>(stereo.size() / 2);
        impl.fill(stereo.data(), frames);
        // The timestamp is the count before this block is added: blocks of 1024 frames start at 0,
        // 1024, 2048 and so on.
        impl.frame->pts = static_cast<int64_t>(frames_sent_);
        failure_ = encode_and_write(
            *impl.format, {impl.codec.get(), impl.stream, impl.packet.get()}, impl.frame.get());
        frames_sent_ += static_cast<uint64_t>(frames);
        return failure_.ok();
    });
    return failure_;
}

Status AudioStream::finish() {
    cut_.start_if_unknown();
    if (const Status encoded = encode_pending(true); !encoded) return encoded;
    // A null frame tells the encoder that the input has ended, so it gives up the packets it was
    // holding back. The encoder accepts no frames after this.
    failure_ = encode_and_write(*impl_->format,
                                {impl_->codec.get(), impl_->stream, impl_->packet.get()}, nullptr);
    return failure_;
}

}  // namespace lanterns::frontend
