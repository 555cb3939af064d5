/*
 * Records latched pictures, and sound if asked for, into an MP4 or Matroska file through FFmpeg.
 * Opening creates a temporary output, starts the H.264 encoder and writes the container header, in
 * that order, as each step needs the one before. Each latch then becomes one frame stamped with
 * its refresh number, while sound goes to its own stream in the same container. The first failure
 * is kept as text, stops further recording and asks the run to stop at a latch. Only a finish that
 * succeeds throughout gives the file its final name; otherwise the destructor drops it.
 */
#include "frontend/video_recorder.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "files/output_file.h"
#include "frontend/audio_stream.h"
#include "frontend/ffmpeg_handles.h"
#include "frontend/video_picture.h"
#include "machine/timing.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace lanterns::frontend {

namespace fs = std::filesystem;

namespace {

// One refresh: 359200 / 25175000 s, reduced.
constexpr AVRational kFrameDuration{1796, 125875};
// Cross-multiplied so that the fractions compare exactly in integers: a change to the machine's
// timing breaks the build instead of letting timestamps drift.
static_assert(machine::kTicksPerRefresh * 125875 == machine::kDotClockHz * 1796);

// The encoder's speed, chosen on the show's own pictures: sub-pixel
// refinement beyond its first level costs three times the time for 7% less
// size, so it is left out and recording stays well ahead of the show.
constexpr char kPreset[] = "veryfast";
constexpr char kTuning[] = "subme=1";
constexpr int kKeyFrameInterval = 140;  // two seconds, for seeking in editors

std::string lower_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold in a non-ASCII name.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The muxer for a file name; none for an extension the recorder does not know.
const char* container_for(const fs::path& path) {
    const std::string extension = lower_extension(path);
    if (extension == ".mp4") return "mp4";
    if (extension == ".mkv") return "matroska";
    return nullptr;
}

}  // namespace

// Members are destroyed in reverse order, so the FFmpeg handles go before the output whose file
// they write. That matters when open gives up early and no VideoRecorder exists to do it.
struct VideoRecorder::Impl {
    fs::path path;
    std::optional<files::OutputFile> output;  // FFmpeg writes its temporary file by name
    VideoSettings settings;
    OutputFormatHandle format;
    CodecContextHandle codec;
    FrameHandle frame;
    PacketHandle packet;
    AVStream* stream = nullptr;
    std::optional<uint64_t> first_refresh;
    std::unique_ptr<machine::LatchedImage> previous;  // the picture the frame holds
    std::unique_ptr<FramePainter> painter;
    std::unique_ptr<AudioStream> audio;
    bool stop_asked = false;
    uint64_t frames = 0;
    bool finished = false;
    std::string failure;

    std::string open_encoder(int width, int height);
    std::string open_file(const char* container);
    void fill_frame(const machine::LatchedImage& image);
    // Sends a frame (null: the end) and writes the packets that come out.
    bool encode(const AVFrame* input);
    // Always returns false, so a caller can record the reason and leave in one statement.
    bool fail(std::string why) {
        failure = std::move(why);
        return false;
    }
    bool fail(int error) { return fail(av_error_text(error)); }
};

// Needs the container context already set, as its flags decide how the encoder emits its headers.
// Returns an empty string on success, otherwise the reason.
std::string VideoRecorder::Impl::open_encoder(int width, int height) {
    const AVCodec* encoder =
        avcodec_find_encoder_by_name(settings.lossless ? "libx264rgb" : "libx264");
    if (encoder == nullptr) return "this FFmpeg has no H.264 encoder (libx264)";
    codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext& c = *codec;
    c.width = width;
    c.height = height;
    // One tick is one refresh, so a frame's timestamp is simply a count of refreshes.
    c.time_base = kFrameDuration;
    c.framerate = av_inv_q(kFrameDuration);
    c.sample_aspect_ratio = AVRational{1, 1};
    c.gop_size = kKeyFrameInterval;
    c.thread_count = 0;  // as many as the machine has
    if (settings.lossless) {
        c.pix_fmt = AV_PIX_FMT_RGB24;
        c.colorspace = AVCOL_SPC_RGB;
        c.color_range = AVCOL_RANGE_JPEG;
        av_opt_set(c.priv_data, "qp", "0", 0);
    } else {
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        // Matches the painted chroma, whose samples are means of 2x2 pixels and so sit at their
        // centre.
        c.chroma_sample_location = AVCHROMA_LOC_CENTER;
        av_opt_set_int(c.priv_data, "crf", settings.quality, 0);
    }
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    av_opt_set(c.priv_data, "preset", kPreset, 0);
    av_opt_set(c.priv_data, "x264-params", kTuning, 0);
    // Such containers keep the stream's parameter sets in their own header instead of in the
    // packets. The flag must be set before avcodec_open2, so that open_file can copy the resulting
    // data into the stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int error = avcodec_open2(&c, encoder, nullptr); error < 0) {
        return "cannot start the H.264 encoder (" + av_error_text(error) + ")";
    }
    painter = std::make_unique<FramePainter>(width, height);
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    frame->format = c.pix_fmt;
    frame->width = width;
    frame->height = height;
    // Sizes the planes from the format, width and height set just above. Rows may be padded for
    // alignment, hence the linesize passed with each plane when painting.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return "out of memory";
    return {};
}

std::string VideoRecorder::Impl::open_file(const char* container) {
    stream = avformat_new_stream(format.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) {
        return "out of memory";
    }
    stream->time_base = kFrameDuration;
    stream->avg_frame_rate = av_inv_q(kFrameDuration);
    stream->r_frame_rate = av_inv_q(kFrameDuration);
    stream->sample_aspect_ratio = AVRational{1, 1};
    if (settings.audio) {
        // Only a lossy MP4 gets AAC; a lossless recording or any Matroska file gets FLAC. The
        // stream has to be added before the header is written.
        const bool flac = settings.lossless || std::string(container) == "matroska";
        std::string why;
        audio = AudioStream::add(format.get(),
                                 flac ? AudioStream::Codec::flac : AudioStream::Codec::aac, why);
        if (!audio) return why;
        // FLAC in MP4 is a recent part of the format, which this muxer marks
        // as experimental.
        if (flac) format->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    }
    if (const int error = avio_open(&format->pb, output->writing_path().c_str(), AVIO_FLAG_WRITE);
        error < 0) {
        return "cannot write there (" + av_error_text(error) + ")";
    }
    AVDictionary* options = nullptr;
    // The index at the front, so that a browser can start before the end.
    if (std::string(container) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
    // This may replace the stream's time base with one the muxer prefers, so encode has to rescale
    // its packets. The options left unused come back in the dictionary, which is freed either way.
    const int error = avformat_write_header(format.get(), &options);
    av_dict_free(&options);
    if (error < 0 || format->pb->error < 0) {
        return "cannot write there (" + av_error_text(error < 0 ? error : format->pb->error) + ")";
    }
    return {};
}

// Relies on the previous image always describing what the frame's pixels hold, so both are updated
// together.
void VideoRecorder::Impl::fill_frame(const machine::LatchedImage& image) {
    // An unchanged picture leaves the frame's pixels as they are.
    if (previous && previous->same_picture(image)) return;
    if (!previous) previous = std::make_unique<machine::LatchedImage>();
    *previous = image;
    AVFrame& f = *frame;
    if (settings.lossless) {
        painter->paint_rgb24(image, {f.data[0], f.linesize[0]});
    } else {
        painter->paint_yuv420_bt709(image, {f.data[0], f.linesize[0]}, {f.data[1], f.linesize[1]},
                                    {f.data[2], f.linesize[2]});
    }
}

// The encoder may hold frames back, so one input can yield no packet or several. Draining until
// EAGAIN leaves it ready for the next frame; after a null input the drain ends with AVERROR_EOF
// instead.
bool VideoRecorder::Impl::encode(const AVFrame* input) {
    if (const int error = avcodec_send_frame(codec.get(), input); error < 0) {
        return fail(error);
    }
    while (true) {
        const int received = avcodec_receive_packet(codec.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return fail(received);
        // From refreshes to the muxer's units. Matroska counts milliseconds, so timestamp 3, or
        // 42.8 ms, becomes 43.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves it blank for the next receive. Packets may be
        // buffered here to be ordered with the sound, and buffered writes can fail late, so the
        // I/O context's own error is checked too.
        const int written = av_interleaved_write_frame(format.get(), packet.get());
        if (written < 0) return fail(written);
        if (format->pb->error < 0) return fail(format->pb->error);
    }
}

std::unique_ptr<VideoRecorder> VideoRecorder::open(const fs::path& path,
                                                   const VideoSettings& settings,
                                                   std::string& why) {
    // Checked before anything is created, so an unknown extension leaves no file behind.
    const char* container = container_for(path);
    if (container == nullptr) {
        why = path.string() + ": not a known container (use a name ending in .mp4 or .mkv)";
        return nullptr;
    }
    Result<files::OutputFile> output = files::OutputFile::create(path);
    if (!output) {
        why = output.error();
        return nullptr;
    }
    // Failures come back as error codes and are told in one line of ours.
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->output.emplace(std::move(*output));
    impl->settings = settings;
    AVFormatContext* format = nullptr;
    // Naming the container explicitly keeps the choice of muxer independent of the temporary
    // file's name.
    if (avformat_alloc_output_context2(&format, nullptr, container,
                                       impl->output->writing_path().c_str()) < 0) {
        why = path.string() + ": cannot set up the " + container + " container";
        return nullptr;
    }
    impl->format.reset(format);
    // Scales of 5 and 6 give 1600x1200. Text pictures are painted into the same frame size.
    const int width = machine::kScreenWidth * settings.scale_x;
    const int height = machine::kScreenHeight * settings.scale_y;
    std::string problem = impl->open_encoder(width, height);
    if (problem.empty()) problem = impl->open_file(container);
    if (!problem.empty()) {
        why = path.string() + ": " + problem;
        return nullptr;  // the destructor removes what was written
    }
    return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(impl)));
}

VideoRecorder::VideoRecorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VideoRecorder::~VideoRecorder() {
    if (impl_->finished) return;
    // The container context writes to the output's file, so it is let go first.
    impl_->format.reset();
    impl_->output.reset();
}

void VideoRecorder::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    Impl& impl = *impl_;
    if (!impl.failure.empty()) {
        // A sound write that failed since the last latch.
        if (!impl.stop_asked) input.request_stop(1);
        impl.stop_asked = true;
        return;
    }
    if (!impl.first_refresh) {
        impl.first_refresh = image.refresh;
        // The sound starts with the first picture.
        if (impl.audio)
            impl.audio->start_at(player::frames_due(machine::refresh_start_ticks(image.refresh)));
    }
    // The encoder may still hold references to this buffer. If so, this gives the frame its own
    // copy with the same pixels, which fill_frame needs when the picture is unchanged and it
    // paints nothing.
    if (const int error = av_frame_make_writable(impl.frame.get()); error < 0) {
        impl.fail(error);
        input.request_stop(1);
        impl.stop_asked = true;
        return;
    }
    impl.fill_frame(image);
    // Counted from the first latch: if that was refresh 500, refresh 503 gets 3. A skipped refresh
    // leaves a gap in time rather than shifting later pictures.
    impl.frame->pts = static_cast<int64_t>(image.refresh - *impl.first_refresh);
    if (!impl.encode(impl.frame.get())) {
        input.request_stop(1);
        impl.stop_asked = true;
        return;
    }
    ++impl.frames;
}

void VideoRecorder::on_audio(std::span<const float> stereo) {
    Impl& impl = *impl_;
    if (!impl.audio || !impl.failure.empty()) return;
    // There is no input port here to stop the run with, so the failure is stored and the next
    // on_latch asks for the stop.
    if (!impl.audio->take(stereo)) impl.fail(impl.audio->failure());
}

// Both streams must be drained before the trailer, which completes the container's index. The file
// is then flushed, closed and only at the end committed, so a failure at any step leaves it
// uncommitted.
bool VideoRecorder::finish() {
    Impl& impl = *impl_;
    if (!impl.failure.empty()) return false;
    if (impl.audio && !impl.audio->finish()) return impl.fail(impl.audio->failure());
    if (!impl.encode(nullptr)) return false;
    if (const int error = av_write_trailer(impl.format.get()); error < 0) {
        return impl.fail(error);
    }
    // Pushes out what is still buffered, so that a full disk shows in the error checked next.
    avio_flush(impl.format->pb);
    if (impl.format->pb->error < 0) return impl.fail(impl.format->pb->error);
    if (const int error = avio_closep(&impl.format->pb); error < 0) {
        return impl.fail(error);
    }
    if (const Status named = impl.output->commit(); !named) return impl.fail(named.error());
    // Set only after the commit; until then the destructor treats the recording as abandoned.
    impl.finished = true;
    return true;
}

const fs::path& VideoRecorder::path() const {
    return impl_->path;
}
// Counts pictures encoded without error, unchanged ones included.
uint64_t VideoRecorder::frames() const {
    return impl_->frames;
}
const std::string& VideoRecorder::failure() const {
    return impl_->failure;
}

}  // namespace lanterns::frontend
