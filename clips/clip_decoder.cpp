#include "clips/clip_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "clips/ffmpeg_input.h"
#include "clips/ordered_workers.h"
#include "files/input_file.h"
#include "tools/clip_timeline.h"
#include "tools/display_turn.h"
#include "tools/frame_scaler.h"
#include "tools/gif_reader.h"

namespace lanterns::clips {

namespace {

constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = 60'000'000;
// A clip whose times never reach the wanted stretch still ends.
constexpr int kMostFrames = 1'000'000;
// Image sequences start at one of the first numbers, as FFmpeg's own reader
// of them looks for.
constexpr int kSequenceFirstNumbers = 5;
// The largest GIF read, as the page takes a clip.
constexpr uint64_t kGifLargestBytes = 256u << 20;

// Empty for a size that is read, or not known yet (0).
std::string too_large(const std::string& name, int width, int height) {
    // The product is taken in 64 bits, as two sides read from a file could overflow an int.
    if (width <= kMaxSide && height <= kMaxSide &&
        static_cast<int64_t>(width) * height <= kMaxPixels)
        return {};
    return name + ": " + std::to_string(width) + "x" + std::to_string(height) +
           " frames, larger than a clip that is read (16384 a side, 60 megapixels in all)";
}

// Frames as 8-bit RGB(A): palette and RGB frames converted exactly at their
// size; video brought down to the working size by our own scaler
// (tools/frame_scaler.h, the page's too), from its planes where they are
// 8-bit Y'CbCr, else from FFmpeg's conversion of them to 8-bit 4:4:4.
class RgbaConverter {
  public:
    tools::PixelView convert(const AVFrame& frame, double pixel_aspect) {
        const auto format = static_cast<AVPixelFormat>(frame.format);
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
        if (descriptor == nullptr) return {};
        if (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) {
            if (!exactly(frame, format, AV_PIX_FMT_RGBA)) return {};
            return tools::PixelView{
                frame.width,       frame.height, 4, static_cast<size_t>(frame.width) * 4,
                converted_.data(), pixel_aspect};
        }
        if (!is_8_bit_ycbcr(format)) {
            if (!exactly(frame, format, AV_PIX_FMT_YUV444P)) return {};
            const uint8_t* planes[3] = {converted_.data(), converted_.data() + planar_size_,
                                        converted_.data() + 2 * planar_size_};
            const size_t width = static_cast<size_t>(frame.width);
            return scale({frame.width, frame.height, 0, 0, planes[0], width, planes[1], width,
                          planes[2], width, 1, frame.color_range == AVCOL_RANGE_JPEG,
                          pixel_aspect});
        }
        const bool pairs = format == AV_PIX_FMT_NV12;
        return scale(
            {frame.width, frame.height, descriptor->log2_chroma_w, descriptor->log2_chroma_h,
             frame.data[0], static_cast<size_t>(frame.linesize[0]), frame.data[1],
             static_cast<size_t>(frame.linesize[1]), pairs ? frame.data[1] + 1 : frame.data[2],
             static_cast<size_t>(frame.linesize[pairs ? 1 : 2]), pairs ? 2 : 1,
             frame.color_range == AVCOL_RANGE_JPEG || is_full_range(format), pixel_aspect});
    }

  private:
    static bool is_8_bit_ycbcr(AVPixelFormat format) {
        switch (format) {
            case AV_PIX_FMT_YUV420P:
            case AV_PIX_FMT_YUVJ420P:
            case AV_PIX_FMT_YUV422P:
            case AV_PIX_FMT_YUVJ422P:
            case AV_PIX_FMT_YUV444P:
            case AV_PIX_FMT_YUVJ444P:
            case AV_PIX_FMT_YUV440P:
            case AV_PIX_FMT_YUVJ440P:
            case AV_PIX_FMT_NV12:
                return true;
            default:
                return false;
        }
    }
    static bool is_full_range(AVPixelFormat format) {
        return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
               format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
    }

    tools::PixelView scale(const tools::YuvFrame& planes) {
        return scaler_.scale(planes, tools::working_size(planes.width, planes.height));
    }

    // The frame in `to` at its own size, with FFmpeg's conversion (nothing
    // is scaled).
    bool exactly(const AVFrame& frame, AVPixelFormat format, AVPixelFormat to) {
        converter_.reset(sws_getCachedContext(converter_.release(), frame.width, frame.height,
                                              format, frame.width, frame.height, to, SWS_POINT,
                                              nullptr, nullptr, nullptr));
        if (!converter_) return false;
        const int width = frame.width;
        planar_size_ = static_cast<size_t>(width) * frame.height;
        converted_.resize(planar_size_ * (to == AV_PIX_FMT_RGBA ? 4 : 3));
        uint8_t* planes[4] = {converted_.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width * 4, 0, 0, 0};
        if (to != AV_PIX_FMT_RGBA) {
            for (int plane = 0; plane < 3; ++plane) {
                planes[plane] = converted_.data() + plane * planar_size_;
                strides[plane] = width;
            }
        }
        sws_scale(converter_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
        return true;
    }

    ScalerHandle converter_;
    std::vector<uint8_t> converted_;
    size_t planar_size_ = 0;
    tools::FrameScaler scaler_;
};

// decode_sequence cuts this text at its first space to get the bare format name, so the codec's
// name has to come first.
std::string kind_of(const AVCodecParameters& codec) {
    if (codec.codec_id == AV_CODEC_ID_GIF) return "GIF";
    return std::string(avcodec_get_name(codec.codec_id)) + " video";
}

// The index of the chosen stream in the container, and the opened decoder for it, which this
// struct owns.
struct OpenedVideo {
    int stream = -1;
    CodecContextHandle decoder;
};

Result<OpenedVideo> open_video(AVFormatContext* format, const std::string& name,
                               int decoder_threads) {
    // The sizes the demuxer read from the headers, before anything is
    // decoded to find out more.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters& stream = *format->streams[i]->codecpar;
        if (const std::string large = too_large(name, stream.width, stream.height); !large.empty())
            return Failure{large};
    }
    const int found = avformat_find_stream_info(format, nullptr);
    if (found < 0)
        return Failure{name + ": cannot read its streams (" + av_error_text(found) + ")"};
    OpenedVideo video;
    video.stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video.stream < 0) return Failure{name + ": holds no video"};
    const AVCodecParameters& parameters = *format->streams[video.stream]->codecpar;
    if (const std::string large = too_large(name, parameters.width, parameters.height);
        !large.empty())
        return Failure{large};
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) return Failure{name + ": no decoder for its " + kind_of(parameters)};
    video.decoder.reset(avcodec_alloc_context3(codec));
    if (!video.decoder || avcodec_parameters_to_context(video.decoder.get(), &parameters) < 0)
        return Failure{name + ": out of memory"};
    video.decoder->max_pixels = kMaxPixels;
    video.decoder->thread_count = decoder_threads;
    if (const int opened = avcodec_open2(video.decoder.get(), codec, nullptr); opened < 0)
        return Failure{name + ": cannot decode its " + kind_of(parameters) + " (" +
                       av_error_text(opened) + ")"};
    return video;
}

// The turn of a display matrix as FFmpeg hands it.
tools::DisplayTurn turn_of(const uint8_t* side_data) {
    std::array<int32_t, 9> matrix{};
    std::memcpy(matrix.data(), side_data, sizeof matrix);
    return tools::turn_of_matrix(matrix);
}

// What each worker converts with, so that frames convert on several
// threads at once.
struct WorkerTools {
    RgbaConverter converter;
    tools::FrameTurner turner;
};

// Decodes the input's video stream from `from_seconds` on, handing each frame
// to the sink until it says stop, the stream ends or `most_frames` came. The
// decoding stays on the caller's thread; each frame is converted and kept on
// a worker while the next ones are decoded.
class StreamDecoder {
  public:
    StreamDecoder(AVFormatContext* format, OpenedVideo video, std::string name, int workers)
        : format_(format),
          video_(std::move(video)),
          name_(std::move(name)),
          workers_(workers),
          tools_(static_cast<size_t>(std::max(1, workers))) {
        const AVStream& stream = *format_->streams[video_.stream];
        time_base_ = av_q2d(stream.time_base);
        start_ = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        const AVRational rate =
            stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        frame_seconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
        const AVRational sar =
            av_guess_sample_aspect_ratio(format_, format_->streams[video_.stream], nullptr);
        pixel_aspect_ = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1;
        size_t matrix_bytes = 0;
        const uint8_t* matrix =
            av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &matrix_bytes);
        if (matrix_bytes >= sizeof(int32_t) * 9) stream_turn_ = turn_of(matrix);
    }

    Result<ClipSummary> run(double from_seconds, const FrameSink& sink, int most_frames);

  private:
    // Hands the frames the decoder has ready on; false once the sink says
    // stop.
    Result<bool> drain(const FrameSink& sink, ClipSummary& summary, int most_frames,
                       OrderedWorkers& workers);
    // The frame converted, turned and kept on a worker, then taken in turn.
    void hand_on(FrameHandle frame, double time, tools::DisplayTurn turn, const FrameSink& sink,
                 OrderedWorkers& workers);
    // A frame's own display matrix (a codec's orientation message) before
    // the container's.
    tools::DisplayTurn turn_of_frame(const AVFrame& frame) const {
        const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
        if (side == nullptr || side->size < sizeof(int32_t) * 9) return stream_turn_;
        return turn_of(side->data);
    }

    AVFormatContext* format_;
    OpenedVideo video_;
    std::string name_;
    int workers_;
    double time_base_ = 0;
    int64_t start_ = 0;
    double frame_seconds_ = 0.04;
    double pixel_aspect_ = 1;
    double next_time_ = 0;
    double last_time_ = 0;
    std::string last_error_;
    tools::DisplayTurn stream_turn_;
    std::vector<WorkerTools> tools_;  // one a worker
    std::atomic<bool> convert_failed_{false};
    FrameHandle frame_{av_frame_alloc()};
};

void StreamDecoder::hand_on(FrameHandle frame, double time, tools::DisplayTurn turn,
                            const FrameSink& sink, OrderedWorkers& workers) {
    // A job is copied as a std::function is, so the frame is held by a
    // shared pointer.
    auto held = std::make_shared<FrameHandle>(std::move(frame));
    workers.submit([this, held, time, turn, &sink](int worker) -> OrderedWorkers::Delivery {
        WorkerTools& tools = tools_[static_cast<size_t>(worker)];
        const tools::PixelView view =
            tools.turner.turn(tools.converter.convert(**held, pixel_aspect_), turn);
        if (view.data == nullptr) {
            convert_failed_ = true;
            return [] {};
        }
        auto kept = std::make_shared<tools::WindowImage>(sink.keep(view));
        held->reset();  // back to the decoder's pool at once
        // A frame after one that failed is not taken: the decoding fails.
        return [this, kept, time, &sink] {
            if (!convert_failed_) sink.take(time, std::move(*kept));
        };
    });
}

Result<bool> StreamDecoder::drain(const FrameSink& sink, ClipSummary& summary, int most_frames,
                                  OrderedWorkers& workers) {
    for (;;) {
        const int received = avcodec_receive_frame(video_.decoder.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            last_error_ = av_error_text(received);
            return true;
        }
        const AVFrame& frame = *frame_;
        if (const std::string large = too_large(name_, frame.width, frame.height); !large.empty())
            return Failure{large};
        double time = next_time_;
        if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
            time = static_cast<double>(frame.best_effort_timestamp - start_) * time_base_;
        const double stated = frame.pkt_duration > 0
                                  ? static_cast<double>(frame.pkt_duration) * time_base_
                                  : frame_seconds_;
        // A frame after the first lasts as long as the gap before it, so
        // that the clip ends one gap after its last frame whatever the
        // container says of that frame's length (the page reckons the same
        // from the same timestamps: tools::next_frame_end).
        next_time_ = tools::next_frame_end(summary.frames > 0, last_time_, time, stated);
        last_time_ = time;
        const tools::DisplayTurn turn = turn_of_frame(frame);
        // The size as it shows.
        summary.width = turn.swaps_sides ? frame.height : frame.width;
        summary.height = turn.swaps_sides ? frame.width : frame.height;
        summary.end_seconds = std::max(summary.end_seconds, next_time_);
        ++summary.frames;
        if (!sink.wants(time)) {
            av_frame_unref(frame_.get());
            return false;
        }
        FrameHandle held(av_frame_alloc());
        if (!held) return Failure{name_ + ": out of memory"};
        av_frame_move_ref(held.get(), frame_.get());
        hand_on(std::move(held), time, turn, sink, workers);
        if (convert_failed_) return false;
        if (summary.frames >= most_frames) {
            if (most_frames == 1) return false;
            return Failure{name_ + ": more than " + std::to_string(most_frames) +
                           " frames before the stretch wanted ends"};
        }
    }
}

Result<ClipSummary> StreamDecoder::run(double from_seconds, const FrameSink& sink,
                                       int most_frames) {
    ClipSummary summary;
    summary.kind = kind_of(*format_->streams[video_.stream]->codecpar);
    if (!frame_) return Failure{name_ + ": out of memory"};
    if (from_seconds > 0) {
        // To the key frame at or before the start; where the clip cannot seek,
        // the frames before it are decoded and passed over by the sink.
        const auto target = start_ + static_cast<int64_t>(from_seconds / time_base_);
        if (av_seek_frame(format_, video_.stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(video_.decoder.get());
    }
    PacketHandle packet(av_packet_alloc());
    if (!packet) return Failure{name_ + ": out of memory"};
    // A decoded frame a worker in hand: each holds a frame of the decoder's
    // (3 MB at 1080p), and more would only wait.
    OrderedWorkers workers(workers_, workers_);
    bool going = true;
    while (going) {
        const int read = av_read_frame(format_, packet.get());
        if (read < 0) break;  // the end, or damage past which nothing can be read
        if (packet->stream_index == video_.stream) {
            if (const int sent = avcodec_send_packet(video_.decoder.get(), packet.get()); sent < 0)
                last_error_ = av_error_text(sent);
        }
        av_packet_unref(packet.get());
        const Result<bool> drained = drain(sink, summary, most_frames, workers);
        if (!drained) return Failure{drained.error()};
        going = *drained;
    }
    summary.reached_end = going;
    if (going) {
        avcodec_send_packet(video_.decoder.get(), nullptr);
        const Result<bool> drained = drain(sink, summary, most_frames, workers);
        if (!drained) return Failure{drained.error()};
        summary.reached_end = *drained;
    }
    workers.finish();
    if (convert_failed_) return Failure{name_ + ": cannot convert its frames to RGB"};
    if (summary.frames == 0) {
        return Failure{name_ + ": no frame of its " + summary.kind + " could be decoded" +
                       (last_error_.empty() ? std::string() : " (" + last_error_ + ")")};
    }
    return summary;
}

// A GIF is read by our own reader (tools/gif_reader.h), by the rule the
// page reads it with too; its frames from the start, the sink passing over
// those before `from_seconds`.
Result<ClipSummary> decode_gif(const std::string& path, const FrameSink& sink, int most_frames) {
    const Result<std::vector<uint8_t>> bytes =
        files::read_input_file(path, {kGifLargestBytes, "a GIF"});
    if (!bytes) return Failure{bytes.error()};
    Result<tools::GifReader> reader = tools::GifReader::open(*bytes, path);
    if (!reader) return Failure{reader.error()};
    ClipSummary summary;
    summary.kind = "GIF";
    summary.width = reader->width();
    summary.height = reader->height();
    for (;;) {
        const Result<bool> next = reader->next_frame();
        if (!next) return Failure{next.error()};
        if (!*next) break;
        const double time = static_cast<double>(reader->start_hundredths()) * 0.01;
        summary.end_seconds = time + reader->delay_hundredths() * 0.01;
        summary.width = reader->width();
        summary.height = reader->height();
        ++summary.frames;
        if (!sink.wants(time)) {
            summary.reached_end = false;
            break;
        }
        sink.take(time, sink.keep(reader->frame()));
        if (summary.frames >= most_frames) {
            if (most_frames == 1) {
                summary.reached_end = false;
                break;
            }
            return Failure{path + ": more than " + std::to_string(most_frames) +
                           " frames before the stretch wanted ends"};
        }
    }
    return summary;
}

Result<ClipSummary> decode_file(const std::string& path, double from_seconds, const FrameSink& sink,
                                int most_frames, const DecodeThreads& threads) {
    if (const Result<std::vector<uint8_t>> head = files::read_input_head(path, 6);
        head && tools::is_gif(*head))
        return decode_gif(path, sink, most_frames);
    Result<FfmpegInput> input = FfmpegInput::open(path);
    if (!input) return Failure{input.error()};
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Result<OpenedVideo> video = open_video(
        input->format(), path, threads.decoder > 0 ? threads.decoder : std::min(cores, 4));
    if (!video) return Failure{video.error()};
    const int workers = threads.workers < 0   ? 0
                        : threads.workers > 0 ? threads.workers
                                              : std::min(cores, 4);
    StreamDecoder decoder(input->format(), std::move(*video), path, workers);
    return decoder.run(from_seconds, sink, most_frames);
}

// A sequence's file name: the parts around its number pattern, and how many
// digits the number is padded to.
struct SequenceName {
    std::string before, after;
    int digits = 0;

    std::string name(int number) const {
        std::string text = std::to_string(number);
        // Padding only lengthens: with 3 digits, 7 becomes 007 and 1234 stays as it is.
        if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
        return before + text + after;
    }
};

// Accepts one %d or %0Nd, N from 1 to 9, in the file name; a percent sign in a folder's name does
// not count. "a/shot%03d.png" splits into "a/shot", ".png" and 3 digits. Other forms, such as %3d,
// %012d or a second percent sign, make it an ordinary path.
std::optional<SequenceName> parse_pattern(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t file_start = slash == std::string::npos ? 0 : slash + 1;
    const size_t percent = path.find('%', file_start);
    if (percent == std::string::npos || path.find('%', percent + 1) != std::string::npos)
        return std::nullopt;
    size_t at = percent + 1;
    int digits = 0;
    if (at < path.size() && path[at] == '0') {
        ++at;
        if (at >= path.size() || path[at] < '1' || path[at] > '9') return std::nullopt;
        digits = path[at++] - '0';
    }
    if (at >= path.size() || path[at] != 'd') return std::nullopt;
    return SequenceName{path.substr(0, percent), path.substr(at + 1), digits};
}

// lstat does not follow links, so a link whose target is gone still counts as a file of the
// sequence and is tried, where otherwise the sequence would quietly end before it.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

Result<ClipSummary> decode_sequence(const std::string& pattern, double from_seconds,
                                    const FrameSink& sink) {
    const SequenceName sequence = *parse_pattern(pattern);
    int first = 0;
    while (first < kSequenceFirstNumbers && !exists(sequence.name(first))) ++first;
    if (first == kSequenceFirstNumbers) {
        return Failure{pattern + ": no file of the sequence (" + sequence.name(0) + " to " +
                       sequence.name(kSequenceFirstNumbers - 1) + " are all missing)"};
    }
    ClipSummary summary;
    const int skipped =
        std::max(0, static_cast<int>(std::floor(from_seconds * kSequenceFramesPerSecond)));
    std::string format;
    int number = first + skipped;
    for (; exists(sequence.name(number)); ++number) {
        const double time = (number - first) / kSequenceFramesPerSecond;
        if (!sink.wants(time)) {
            summary.reached_end = false;
            break;
        }
        // Each file one frame, decoded on this thread.
        const FrameSink one_frame{
            [](double) { return true; }, sink.keep,
            [&](double, tools::WindowImage kept) { sink.take(time, std::move(kept)); }};
        const Result<ClipSummary> one =
            decode_file(sequence.name(number), 0, one_frame, 1, DecodeThreads{1, -1});
        if (!one) return Failure{one.error()};
        format = one->kind == "GIF" ? "GIF" : one->kind.substr(0, one->kind.find(' '));
        summary.width = one->width;
        summary.height = one->height;
        ++summary.frames;
        summary.end_seconds = time + 1 / kSequenceFramesPerSecond;
        if (summary.frames >= kMostFrames)
            return Failure{pattern + ": more than " + std::to_string(kMostFrames) + " files"};
    }
    if (summary.frames == 0) {
        return Failure{pattern + ": the sequence has " + std::to_string(number - first) +
                       " files, none of them at or after the start time"};
    }
    summary.kind = "image sequence (" + format + " files " + std::to_string(first + skipped) +
                   " to " + std::to_string(first + skipped + summary.frames - 1) + ")";
    return summary;
}

}  // namespace

// Judges the text alone and does not look at the disk.
bool is_sequence_pattern(const std::string& path) {
    return parse_pattern(path).has_value();
}

std::optional<std::string> sequence_file_like(const std::string& pattern, const std::string& path) {
    const std::optional<SequenceName> sequence = parse_pattern(pattern);
    if (!sequence) return std::nullopt;
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string before = std::filesystem::path(sequence->before + "0").filename().string();
    const std::string prefix = before.substr(0, before.size() - 1);
    if (name.size() <= prefix.size() + sequence->after.size() || !name.starts_with(prefix) ||
        !name.ends_with(sequence->after))
        return std::nullopt;
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - sequence->after.size());
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::string member = sequence->name(std::stoi(digits));
    if (std::filesystem::path(member).filename() != name) return std::nullopt;
    return member;
}

Result<ClipSummary> decode_clip(const std::string& path, double from_seconds, const FrameSink& sink,
                                const DecodeThreads& threads) {
    // FFmpeg's own messages would come on top of the one line that says
    // what is wrong.
    av_log_set_level(AV_LOG_QUIET);
    if (is_sequence_pattern(path) && !exists(path))
        return decode_sequence(path, from_seconds, sink);
    return decode_file(path, from_seconds, sink, kMostFrames, threads);
}

}  // namespace lanterns::clips
