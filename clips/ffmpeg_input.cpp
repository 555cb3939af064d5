#include "clips/ffmpeg_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/file_kind.h"

namespace lanterns::clips {

namespace {

constexpr int kReadBufferBytes = 1 << 16;

// A short count is fine, since FFmpeg asks again for the rest. The end must be told as
// AVERROR_EOF, not as a count of 0.
int read_packet(void* opaque, uint8_t* buffer, int size) {
    const int fd = *static_cast<int*>(opaque);
    for (;;) {
        const ssize_t count = ::read(fd, buffer, static_cast<size_t>(size));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return AVERROR(errno);
        if (count == 0) return AVERROR_EOF;
        return static_cast<int>(count);
    }
}

int64_t seek_to(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    // FFmpeg is asking for the file's size here, not for a move, so the position must stay as it
    // is.
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
    }
    // AVSEEK_FORCE is a flag FFmpeg may add to whence; lseek would reject the value with it, so it
    // is masked off.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// A demuxer that wants another file gets none.
int refuse_other_files(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The demuxers an input may be read with: containers of video and the image
// formats, none of which names other files or addresses. A format is chosen
// by the input's content alone and must be one of these; lists and playlists
// (concat, HLS, DASH, SDP, ...) are not, and neither is the image2 reader of
// numbered files (a sequence is read here file by file, see clip_decoder.cpp).
constexpr const char* kAllowedDemuxers[] = {
    "mov,mp4,m4a,3gp,3g2,mj2",
    "matroska,webm",
    "avi",
    "mpegts",
    "ogg",
    "gif",
    "apng",
    "png_pipe",
    "jpeg_pipe",
    "webp_pipe",
    "bmp_pipe",
    "tiff_pipe",
    "gif_pipe",
    "qoi_pipe",
    "pam_pipe",
    "pbm_pipe",
    "pgm_pipe",
    "ppm_pipe",
    "pgx_pipe",
    "jpegls_pipe",
    "j2k_pipe",
};

bool allowed_demuxer(const char* name) {
    for (const char* allowed : kAllowedDemuxers)
        if (std::strcmp(name, allowed) == 0) return true;
    return false;
}

// The allowed demuxers' names, as FFmpeg's whitelist takes them.
std::string demuxer_whitelist() {
    std::string list;
    for (const char* allowed : kAllowedDemuxers)
        list += std::string(list.empty() ? "" : ",") + allowed;
    return list;
}

// The demuxer that the content of the input asks for (its name is not looked
// at), or one line saying that it is none that is read.
Result<const AVInputFormat*> demuxer_by_content(AVIOContext* io, const std::string& path) {
    const AVInputFormat* format = nullptr;
    const int probed = av_probe_input_buffer2(io, &format, "", nullptr, 0, 0);
    if (probed < 0 || format == nullptr) {
        return Failure{path + ": not a video, GIF or image that FFmpeg can read (" +
                       av_error_text(probed) + ")"};
    }
    if (!allowed_demuxer(format->name)) {
        return Failure{path + ": " + (format->long_name ? format->long_name : format->name) + " (" +
                       format->name +
                       "): not a format that is read; videos, GIFs and images are, never lists "
                       "or playlists that name other files"};
    }
    return format;
}

}  // namespace

struct FfmpegInput::State {
    int fd = -1;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    ~State() {
        // The format context goes first because it still uses io. Custom I/O is not freed with it,
        // and avio_context_free leaves the buffer, so both are freed here. The buffer is taken
        // from io because FFmpeg may have replaced the one allocated in open.
        avformat_close_input(&format);
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
        if (fd >= 0) ::close(fd);
    }
};

Result<FfmpegInput> FfmpegInput::open(const std::string& path) {
    auto state = std::make_unique<State>();
    // Not blocking, so that a FIFO is found out at once rather than waited on.
    state->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (state->fd < 0) {
        if (errno == ENOENT) return Failure{path + ": missing (no such file)"};
        return Failure{files::system_failure(path, "cannot read it", errno)};
    }
    struct stat status {};
    if (::fstat(state->fd, &status) != 0)
        return Failure{files::system_failure(path, "cannot read it", errno)};
    if (S_ISDIR(status.st_mode)) return Failure{path + ": is a folder"};
    if (!S_ISREG(status.st_mode))
        return Failure{path + ": " + files::kind_of_file(status.st_mode) + ", not a regular file"};
    ::fcntl(state->fd, F_SETFL, ::fcntl(state->fd, F_GETFL) & ~O_NONBLOCK);

    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
    if (buffer == nullptr) return Failure{path + ": out of memory"};
    state->io =
        avio_alloc_context(buffer, kReadBufferBytes, 0, &state->fd, read_packet, nullptr, seek_to);
    if (state->io == nullptr) {
        av_free(buffer);
        return Failure{path + ": out of memory"};
    }
    state->format = avformat_alloc_context();
    if (state->format == nullptr) return Failure{path + ": out of memory"};
    state->format->pb = state->io;
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->io_open = refuse_other_files;
    // Whatever the chosen demuxer opens (a nested demuxer takes these lists
    // over) may only be these formats, and through no protocol but files.
    const std::string whitelist = demuxer_whitelist();
    state->format->format_whitelist = av_strdup(whitelist.c_str());
    state->format->protocol_whitelist = av_strdup("file");
    if (state->format->format_whitelist == nullptr || state->format->protocol_whitelist == nullptr)
        return Failure{path + ": out of memory"};
    const Result<const AVInputFormat*> demuxer = demuxer_by_content(state->io, path);
    if (!demuxer) return Failure{demuxer.error()};
    // The name is not opened by anything: the descriptor is read.
    const int opened = avformat_open_input(&state->format, path.c_str(), *demuxer, nullptr);
    if (opened < 0) {
        return Failure{path + ": not a video, GIF or image that FFmpeg can read (" +
                       av_error_text(opened) + ")"};
    }
    return FfmpegInput(std::move(state));
}

FfmpegInput::FfmpegInput(std::unique_ptr<State> state) : state_(std::move(state)) {}
FfmpegInput::FfmpegInput(FfmpegInput&&) noexcept = default;
FfmpegInput& FfmpegInput::operator=(FfmpegInput&&) noexcept = default;
FfmpegInput::~FfmpegInput() = default;

AVFormatContext* FfmpegInput::format() const {
    return state_->format;
}

}  // namespace lanterns::clips
