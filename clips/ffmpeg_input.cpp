/*
 * Opens a named file, checks through the descriptor that it is a regular file, and gives FFmpeg a
 * demuxer context that reads through that descriptor. Opening fills a State step by step:
 * descriptor, I/O context, format context. A failure on the way returns, and the State's
 * destructor releases whatever was made so far. The callbacks hold a pointer to the descriptor
 * inside the State, so the State stays put on the heap and moving an FfmpegInput moves just the
 * owning pointer.
 */
#include "clips/ffmpeg_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    // Until the I/O context exists nothing owns the buffer, so this path frees it by hand.
    if (state->io == nullptr) {
        av_free(buffer);
        return Failure{path + ": out of memory"};
    }
    state->format = avformat_alloc_context();
    if (state->format == nullptr) return Failure{path + ": out of memory"};
    state->format->pb = state->io;
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->io_open = refuse_other_files;
    // The name only helps the probe (by its extension); nothing opens it.
    const int opened = avformat_open_input(&state->format, path.c_str(), nullptr, nullptr);
    // On failure FFmpeg has freed the format context and set the pointer to null, so the
    // destructor's close finds nothing to do.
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
