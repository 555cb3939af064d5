/*
 * Turns latched pictures and sound into a video file through FFmpeg. On the machine's thread,
 * on_latch asks the schedule which frames a refresh fills and hands copies over as jobs; they run
 * on a worker thread in the order they came, or at once when there is no queue. The worker paints,
 * encodes and writes, and keeps the first failure, which the next on_latch turns into a request to
 * stop. finish joins the worker before it empties the encoders, writes the trailer and commits the
 * output; a recorder destroyed before that gives the output up.
 */
#include "frontend/recorder/video_recorder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "frontend/recorder/audio_stream.h"
#include "frontend/recorder/bounded_queue.h"
#include "frontend/recorder/ffmpeg_encode.h"
#include "frontend/recorder/ffmpeg_handles.h"
#include "machine/timing.h"
#include "present/frame_schedule.h"
#include "present/video_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace lanterns::frontend {

namespace fs = std::filesystem;

namespace {

// One refresh: 359200 / 25175000 s, reduced.
static_assert(machine::kTicksPerRefresh * present::kShowFrameRate.frames ==
              machine::kDotClockHz * present::kShowFrameRate.seconds);

// The encoder's speed, chosen on the show's own pictures: sub-pixel
// refinement beyond its first level costs three times the time for 7% less
// size, so it is left out and recording stays well ahead of the show.
constexpr char kPreset[] = "veryfast";
constexpr char kTuning[] = "subme=1";
// A key frame every two seconds (140 frames at the show's rate), for seeking
// in editors.
constexpr uint64_t kKeyFrameSeconds = 2;
// Adding half the divisor rounds to the nearest frame: at 30000/1001 frames a second, (60000 +
// 500) / 1001 gives 60, where plain division would give 59.
int key_frame_interval(present::FrameRate rate) {
    return static_cast<int>((kKeyFrameSeconds * rate.frames + rate.seconds / 2) / rate.seconds);
}

std::string lower_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    // Taking the character as unsigned matters, since std::tolower is undefined for negative
    // values, which bytes outside ASCII can be where char is signed.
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

// A piece of work handed from the machine's thread to the recorder's.
struct RecorderJob {
    enum class Kind { picture, sound, start_sound, end };
    // The default makes an empty job the order to stop, which is what stop_worker pushes.
    Kind kind = Kind::end;
    std::unique_ptr<machine::LatchedImage> image;  // picture
    present::FrameSchedule::Frames frames;         // picture
    std::vector<float> sound;                      // sound
    uint64_t sound_start = 0;                      // start_sound
    bool fade_in = false;                          // start_sound
};

// While the worker runs, the encoder, the frame, `previous` and the frame count are its own; open
// sets them up before it starts, and finish touches them only after joining it. The two threads
// share the queue and the failure fields.
struct VideoRecorder::Impl {
    fs::path path;
    std::optional<files::OutputFile> output;  // FFmpeg writes its temporary file by name
    VideoSettings settings;
    AVRational frame_duration{};
    // Declared after `output`, so that when open gives up and this struct is destroyed, the file
    // is closed before `output` goes.
    OutputFormatHandle format;
    CodecContextHandle codec;
    FrameHandle frame;
    PacketHandle packet;
    AVStream* stream = nullptr;
    std::unique_ptr<machine::LatchedImage> previous;  // the picture the frame holds
    std::unique_ptr<present::FramePainter> painter;
    std::unique_ptr<AudioStream> audio;
    uint64_t frames = 0;
    bool finished = false;

    // The machine's thread's side.
    std::unique_ptr<present::FrameSchedule> schedule;
    bool sound_started = false;
    bool stop_asked = false;

    // Between the two threads.
    std::unique_ptr<BoundedQueue<RecorderJob>> queue;
    std::thread worker;
    // Lets both threads test for a failure without the lock; the status itself is read and written
    // under the mutex.
    std::atomic<bool> failed{false};
    std::mutex failure_mutex;
    Status failure;

    std::string open_encoder(int width, int height);
    std::string open_file(const char* container);
    void start_worker();
    void stop_worker();
    // Does the job now, or hands it to the recorder's thread.
    void hand_over(RecorderJob job);
    void run(RecorderJob& job);
    void encode_picture(const RecorderJob& job);
    void fill_frame(const machine::LatchedImage& image);
    Status encode(const AVFrame* input, int64_t end_pts = INT64_MAX) {
        return encode_and_write(*format, {codec.get(), stream, packet.get(), end_pts}, input);
    }
    // Where the last frame ends, in the stream's time base.
    int64_t end_pts() const;
    // Keeps the first failure; later work is skipped.
    void fail(const Status& status) {
        if (status.ok()) return;
        std::lock_guard lock(failure_mutex);
        // Stored before the flag is raised, so whoever sees the flag finds the reason in place.
        if (failure.ok()) failure = status;
        failed = true;
    }
    Status first_failure() {
        std::lock_guard lock(failure_mutex);
        return failure;
    }
};

// Returns an empty string when all went well, else the problem. Needs `format` to exist, because
// the muxer's flags decide one of the encoder's.
std::string VideoRecorder::Impl::open_encoder(int width, int height) {
    const AVCodec* encoder =
        avcodec_find_encoder_by_name(settings.lossless ? "libx264rgb" : "libx264");
    if (encoder == nullptr) return "this FFmpeg has no H.264 encoder (libx264)";
    codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext& c = *codec;
    c.width = width;
    c.height = height;
    // One tick is one frame, so a frame's number serves as its timestamp.
    c.time_base = frame_duration;
    c.framerate = av_inv_q(frame_duration);
    c.sample_aspect_ratio = AVRational{1, 1};
    c.gop_size = key_frame_interval(settings.rate);
    c.thread_count = 0;  // as many as the machine has
    if (settings.lossless) {
        // RGB throughout, with a quantizer of 0, so neither a colour conversion nor the
        // compression changes a pixel.
        c.pix_fmt = AV_PIX_FMT_RGB24;
        c.colorspace = AVCOL_SPC_RGB;
        c.color_range = AVCOL_RANGE_JPEG;
        av_opt_set(c.priv_data, "qp", "0", 0);
    } else {
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        // These fields convert nothing: they label the file so that a player turns the YUV back
        // into the right colours, and they have to agree with what paint_yuv420_bt709 produces.
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        c.chroma_sample_location = AVCHROMA_LOC_CENTER;
        av_opt_set_int(c.priv_data, "crf", settings.quality, 0);
    }
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    av_opt_set(c.priv_data, "preset", kPreset, 0);
    av_opt_set(c.priv_data, "x264-params", kTuning, 0);
    // Such containers keep the H.264 parameter sets in their own header instead of in the stream.
    // The flag has to be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int error = avcodec_open2(&c, encoder, nullptr); error < 0) {
        return "cannot start the H.264 encoder (" + av_error_text(error) + ")";
    }
    painter = std::make_unique<present::FramePainter>(width, height);
    // This one frame is reused for every picture; its pixels stay from one to the next.
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    frame->format = c.pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return "out of memory";
    return {};
}

// Adds every stream before the header is written, since the header describes them all. Runs after
// open_encoder, whose opened codec supplies the stream's parameters. An empty result means
// success.
std::string VideoRecorder::Impl::open_file(const char* container) {
    stream = avformat_new_stream(format.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) {
        return "out of memory";
    }
    // Only a wish: writing the header may replace it with a time base of the muxer's own, which is
    // why end_pts reads it back from the stream.
    stream->time_base = frame_duration;
    stream->avg_frame_rate = av_inv_q(frame_duration);
    stream->r_frame_rate = av_inv_q(frame_duration);
    stream->sample_aspect_ratio = AVRational{1, 1};
    if (settings.audio) {
        const bool flac = settings.lossless || std::string(container) == "matroska";
        auto added = AudioStream::add(format.get(),
                                      flac ? AudioStream::Codec::flac : AudioStream::Codec::aac);
        if (!added) return added.error();
        audio = std::move(*added);
        const present::ClipRange& clip = settings.clip;
        // The clip's bounds are in machine ticks, while the sound is cut by its frames counted
        // from the start of the run.
        audio->keep_from(player::frames_due(clip.from_ticks));
        if (clip.to_ticks) audio->end_at(player::frames_due(*clip.to_ticks));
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
    const int error = avformat_write_header(format.get(), &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and on
    // failure alike.
    av_dict_free(&options);
    // A write that failed inside the output buffer may show only in pb->error, so both are
    // checked.
    if (error < 0 || format->pb->error < 0) {
        return "cannot write there (" + av_error_text(error < 0 ? error : format->pb->error) + ")";
    }
    return {};
}

void VideoRecorder::Impl::start_worker() {
    // Without a queue, hand_over does each job on the caller's thread.
    if (settings.queue_length <= 0) return;
    queue = std::make_unique<BoundedQueue<RecorderJob>>(static_cast<size_t>(settings.queue_length));
    worker = std::thread([this] {
        while (true) {
            RecorderJob job = queue->pop();
            // The queue is first-in first-out, so whatever was handed over before the end has been
            // taken by now.
            if (job.kind == RecorderJob::Kind::end) return;
            run(job);
        }
    });
}

void VideoRecorder::Impl::stop_worker() {
    // True when no worker was started and also after an earlier join, so the destructor can call
    // this again after finish.
    if (!worker.joinable()) return;
    queue->push(RecorderJob{});
    worker.join();
}

void VideoRecorder::Impl::hand_over(RecorderJob job) {
    if (queue) {
        // Waits while the queue is full, which holds the machine back to the encoder's pace and
        // bounds the pictures in memory. Nothing may be handed over after stop_worker: the queue
        // still exists, but no one empties it.
        queue->push(std::move(job));
    } else {
        run(job);
    }
}

void VideoRecorder::Impl::run(RecorderJob& job) {
    // After a failure the rest is only drained, so that the machine's thread
    // never waits on a queue nobody empties.
    if (failed) return;
    switch (job.kind) {
        case RecorderJob::Kind::picture:
            encode_picture(job);
            break;
        case RecorderJob::Kind::sound:
            // A status without an error passes through fail unnoticed.
            fail(audio->take(job.sound));
            break;
        case RecorderJob::Kind::start_sound:
            audio->start_at(job.sound_start, job.fade_in);
            break;
        case RecorderJob::Kind::end:
            break;
    }
}

// Encodes one picture as a run of frames. With first = 10 and count = 3 it sends timestamps 10, 11
// and 12 and paints only at 10.
void VideoRecorder::Impl::encode_picture(const RecorderJob& job) {
    for (uint64_t n = job.frames.first; n < job.frames.first + job.frames.count; ++n) {
        // The encoder may still hold the buffer from the last send. FFmpeg then gives the frame a
        // new one with the same pixels, so repeats need no repainting and earlier frames are not
        // overwritten.
        if (const int error = av_frame_make_writable(frame.get()); error < 0) {
            return fail(Failure{av_error_text(error)});
        }
        if (n == job.frames.first) fill_frame(*job.image);
        frame->pts = static_cast<int64_t>(n);
        if (const Status encoded = encode(frame.get()); !encoded) return fail(encoded);
        ++frames;
    }
}

// Call only on a writable frame. `previous` has to match the frame's pixels, because the
// comparison with it decides whether painting can be skipped.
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

// Without both an origin and an end there is no limit, and INT64_MAX leaves the last packet's
// length alone. Otherwise the span is converted from dot clock ticks: at 25175000 a second,
// 12587500 ticks are half a second, or 500 in a time base of 1/1000.
int64_t VideoRecorder::Impl::end_pts() const {
    const auto origin = schedule->origin_ticks();
    const auto end = schedule->end_ticks();
    if (!origin || !end) return INT64_MAX;
    const int64_t ticks = static_cast<int64_t>(*end - *origin);
    return av_rescale_q(ticks, AVRational{1, static_cast<int>(machine::kDotClockHz)},
                        stream->time_base);
}

Result<std::unique_ptr<VideoRecorder>> VideoRecorder::open(const fs::path& path,
                                                           const VideoSettings& settings) {
    // Checked before anything is created, so an unknown extension leaves no file behind.
    const char* container = container_for(path);
    if (container == nullptr) {
        return Failure{path.string() +
                       ": not a known container (use a name ending in .mp4 or .mkv)"};
    }
    Result<files::OutputFile> output = files::OutputFile::create(path);
    if (!output) return Failure{output.error()};
    // Failures come back as error codes and are told in one line of ours.
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->output.emplace(std::move(*output));
    impl->settings = settings;
    // The duration of a frame, not the rate: seconds on top, frames below.
    impl->frame_duration =
        AVRational{static_cast<int>(settings.rate.seconds), static_cast<int>(settings.rate.frames)};
    impl->schedule = std::make_unique<present::FrameSchedule>(settings.rate, settings.clip);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, container,
                                       impl->output->writing_path().c_str()) < 0) {
        return Failure{path.string() + ": cannot set up the " + container + " container"};
    }
    impl->format.reset(format);
    std::string problem = impl->open_encoder(settings.size.width, settings.size.height);
    if (problem.empty()) problem = impl->open_file(container);
    // On failure the destructor removes what was written.
    if (!problem.empty()) return Failure{path.string() + ": " + problem};
    // Started last, so that none of the failures above has a thread to join; destroying a running
    // std::thread would end the process.
    impl->start_worker();
    return std::unique_ptr<VideoRecorder>(new VideoRecorder(std::move(impl)));
}

VideoRecorder::VideoRecorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VideoRecorder::~VideoRecorder() {
    // The worker uses the format and the output, so it has to be gone before either is released.
    impl_->stop_worker();
    if (impl_->finished) return;
    // Closes the file before `output` lets go of it.
    impl_->format.reset();
    impl_->output.reset();
}

void VideoRecorder::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    Impl& impl = *impl_;
    if (impl.failed) {
        // Asked for once; later latches are ignored while the run winds down.
        if (!impl.stop_asked) input.request_stop(1);
        impl.stop_asked = true;
        return;
    }
    const present::FrameSchedule::Frames frames = impl.schedule->on_latch(image.refresh);
    // No frame of the recording falls on this refresh.
    if (frames.count == 0) return;
    if (!impl.sound_started && impl.audio) {
        // The sound starts with the first picture.
        impl.sound_started = true;
        // Queued ahead of the first picture. The origin is set by now, since the schedule has just
        // given out a frame. Sound may already have been queued before this, as on_audio does not
        // wait for a picture.
        RecorderJob start{RecorderJob::Kind::start_sound};
        start.sound_start = player::frames_due(*impl.schedule->origin_ticks());
        start.fade_in = impl.schedule->starts_inside_run();
        impl.hand_over(std::move(start));
    }
    RecorderJob job{RecorderJob::Kind::picture};
    // The worker may read the picture after this call has returned, so it gets its own copy.
    job.image = std::make_unique<machine::LatchedImage>(image);
    job.frames = frames;
    impl.hand_over(std::move(job));
}

void VideoRecorder::on_audio(std::span<const float> stereo) {
    Impl& impl = *impl_;
    // A failure is only skipped over here; asking the run to stop is left to on_latch, which has
    // the input port.
    if (!impl.audio || impl.failed) return;
    RecorderJob job{RecorderJob::Kind::sound};
    job.sound.assign(stereo.begin(), stereo.end());
    impl.hand_over(std::move(job));
}

Status VideoRecorder::finish() {
    Impl& impl = *impl_;
    // After the join this thread is the only one using the encoders and the file, and the jobs
    // queued before have been dealt with.
    impl.stop_worker();
    if (Status failure = impl.first_failure(); !failure) return failure;
    // Records the failure as well as returning it, so that a second call to finish reports it
    // again.
    const auto fail = [&impl](Status status) {
        impl.fail(status);
        return status;
    };
    const auto fail_with = [&fail](int error) { return fail(Failure{av_error_text(error)}); };
    if (impl.audio) {
        if (Status done = impl.audio->finish(); !done) return fail(done);
    }
    // A null frame makes the encoder give up the packets it still holds. Both streams have to be
    // emptied before the trailer, which completes the file's index.
    if (Status flushed = impl.encode(nullptr, impl.end_pts()); !flushed) return fail(flushed);
    if (const int error = av_write_trailer(impl.format.get()); error < 0) return fail_with(error);
    // Written data can sit in the buffer until now, so a full disk may show only at the flush or
    // the close. avio_closep also clears the pointer, which keeps the format's deleter from
    // closing it twice.
    avio_flush(impl.format->pb);
    if (impl.format->pb->error < 0) return fail_with(impl.format->pb->error);
    if (const int error = avio_closep(&impl.format->pb); error < 0) return fail_with(error);
    // Comes last, so that only a complete and closed file is committed.
    if (Status named = impl.output->commit(); !named) return fail(named);
    impl.finished = true;
    return {};
}

const fs::path& VideoRecorder::path() const {
    return impl_->path;
}
// The worker does the counting, so the number is final once finish has joined it.
uint64_t VideoRecorder::frames() const {
    return impl_->frames;
}

}  // namespace lanterns::frontend
