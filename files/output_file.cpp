/*
 * Writes outputs so that a regular file appears under its final name only when whole. Creating an
 * output resolves the name to a target, notes what stands there, and opens a temporary file beside
 * it, or opens the device or FIFO itself when the caller allows that. The bytes go through one
 * stdio stream; committing closes it, compares the temporary file and the target with the
 * identities noted at the start, and renames. An output dropped before its commit removes its
 * temporary file on destruction. The folder check at the end uses the same temporary names to try
 * a write.
 */
#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "files/file_kind.h"
#include "files/partial_files.h"

namespace lanterns::files {

namespace fs = std::filesystem;

namespace {

// Holds the ending signals back for its lifetime; one that came meanwhile is
// taken when it ends.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t ending;
        ::sigemptyset(&ending);
        for (const int signal_number : kEndingSignals) ::sigaddset(&ending, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
    }
    // Puts back the saved mask rather than unblocking the three signals, so one that was already
    // blocked before stays blocked.
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t before_{};
};

// Room for ".partial-PID-N" within a folder entry's 255 bytes.
constexpr size_t kLongestKeptName = 200;

// Which file a name stood for, to tell whether it was changed meanwhile.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // Leaves out size and time, because writing to the temporary file changes both while it
    // remains the same file. Two missing files do not count as the same.
    bool same_file(const Identity& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // Unlike same_file(), two missing files are equal here: an output that was absent at the start
    // and is still absent counts as unchanged.
    bool operator==(const Identity& other) const {
        if (exists != other.exists) return false;
        return !exists || (device == other.device && inode == other.inode && size == other.size &&
                           modified.tv_sec == other.modified.tv_sec &&
                           modified.tv_nsec == other.modified.tv_nsec);
    }
};

Identity identity_of(const struct stat& status) {
    return Identity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// Follows links, and treats a failed stat as a file that does not exist.
Identity identity_at(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return identity_of(status);
}

// Each temporary name this process makes differs from the ones before it.
std::atomic<unsigned> temporary_count{0};

fs::path temporary_name(const fs::path& target) {
    std::string name = target.filename().string();
    // A 250-byte name is cut to 200; with process 4711 and count 3 the suffix ".partial-4711-3"
    // adds 15, which gives 215 bytes.
    if (name.size() > kLongestKeptName) name.resize(kLongestKeptName);
    name += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++temporary_count);
    // The same folder as the target, since rename(2) cannot move a file from one file system to
    // another.
    return target.parent_path() / name;
}

// Where the bytes of `path` must end up: `path` itself, or the regular file
// that a symbolic link points to; a line when it may not be replaced.
// `stream` is set for a device or FIFO that may be written straight.
Result<fs::path> output_target(const fs::path& path, Existing existing, bool& stream) {
    const std::string name = path.string();
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        // A missing parent folder gives ENOENT too; create() then reports it when opening the
        // temporary file fails.
        if (errno == ENOENT) return path;
        return Failure{system_failure(name, "cannot write there", errno)};
    }
    // For anything but a link the lstat answer already describes the file; only a link needs the
    // second look at what it points to.
    struct stat status = link;
    if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return Failure{name + ": a symbolic link to nothing; not replaced"};
        return Failure{system_failure(name, "cannot follow the link", errno)};
    }
    if (S_ISDIR(status.st_mode)) return Failure{name + ": is a folder"};
    // Without write_streams a device or FIFO falls through to the refusal below.
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        if (existing == Existing::write_streams) {
            stream = true;
            return path;
        }
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure{name + ": " + kind_of_file(status.st_mode) +
                       ", not a regular file; not replaced"};
    }
    if (!S_ISLNK(link.st_mode)) return path;
    char resolved[PATH_MAX];
    // Renaming onto the link's own name would replace the link, so the target becomes the resolved
    // path, and the temporary file is made in that file's folder.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return Failure{system_failure(name, "cannot follow the link", errno)};
    }
    return fs::path(resolved);
}

}  // namespace

struct OutputFile::State {
    fs::path path;          // as named
    fs::path target;        // what the rename replaces
    fs::path writing;       // the temporary file, or the stream itself
    bool straight = false;  // a stream, written with no temporary file
    int descriptor = -1;
    std::FILE* stream = nullptr;
    Identity temporary;  // the temporary file as it was made
    Identity target_at_start;
    int partial_entry = -1;
    bool committed = false;

    // Closes what is open; the errno of a failed close, or 0.
    int close() {
        int failure = 0;
        // fclose() closes the descriptor beneath the stream as well, so just one of the two
        // branches may run. Both fields are then cleared, which makes a second call harmless: it
        // returns 0.
        if (stream != nullptr) {
            if (std::fclose(stream) != 0) failure = errno;
        } else if (descriptor >= 0 && ::close(descriptor) != 0) {
            failure = errno;
        }
        stream = nullptr;
        descriptor = -1;
        return failure;
    }

    // Removes the temporary file when it is still the one made here.
    void discard() {
        close();
        // If another file has taken the temporary name, it is not ours to remove. A stream is
        // never unlinked.
        if (!straight && identity_at(writing).same_file(temporary)) ::unlink(writing.c_str());
        forget_partial_file(partial_entry);
        partial_entry = -1;
    }

    ~State() {
        if (!committed) discard();
    }
};

Result<OutputFile> OutputFile::create(const fs::path& path, Existing existing) {
    auto state = std::make_unique<State>();
    state->path = path;
    if (path.empty()) return Failure{"an output needs a name"};
    Result<fs::path> target = output_target(path, existing, state->straight);
    if (!target) return Failure{target.error()};
    state->target = *target;
    if (state->straight) {
        state->writing = state->target;
        state->descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (state->descriptor < 0)
            return Failure{system_failure(path.string(), "cannot write to it", errno)};
        return OutputFile(std::move(state));
    }
    // Taken before any byte is written, so that commit() can notice a change made by another
    // program at any time during the writing.
    state->target_at_start = identity_at(state->target);
    // An ending signal between making the temporary file and listing it as
    // partial would leave it behind: the signals wait until it is listed.
    const EndingSignalsHeld held;
    // EEXIST means the name is taken, perhaps left by an earlier process with the same number;
    // each try counts up to a new name. Any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && state->descriptor < 0; ++attempt) {
        state->writing = temporary_name(state->target);
        state->descriptor =
            ::open(state->writing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (state->descriptor < 0 && errno != EEXIST) {
            return Failure{system_failure(path.string(), "cannot write there", errno)};
        }
    }
    if (state->descriptor < 0) return Failure{path.string() + ": no free temporary name beside it"};
    struct stat made {};
    ::fstat(state->descriptor, &made);
    state->temporary = identity_of(made);
    state->partial_entry = note_partial_file(state->writing.c_str());
    return OutputFile(std::move(state));
}

OutputFile::OutputFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, where State is complete, as unique_ptr needs
// for deleting it.
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

const fs::path& OutputFile::path() const {
    return state_->path;
}

const fs::path& OutputFile::writing_path() const {
    return state_->writing;
}

std::FILE* OutputFile::stream() {
    State& state = *state_;
    // Made on first use, and from then on the stream owns the descriptor. After a commit the
    // descriptor is -1, so this returns null.
    if (state.stream == nullptr && state.descriptor >= 0) {
        state.stream = ::fdopen(state.descriptor, "wb");
    }
    return state.stream;
}

Status OutputFile::commit() {
    State& state = *state_;
    const std::string name = state.path.string();
    if (state.committed) return Failure{name + ": written already"};
    // The error flag must be read before close() destroys the stream. Buffered bytes are flushed
    // by the close, so a full disk may show up only there; both results are checked.
    const bool write_error = state.stream != nullptr && std::ferror(state.stream) != 0;
    const int write_errno = errno;
    const int close_errno = state.close();
    if (write_error || close_errno != 0) {
        state.discard();
        return Failure{system_failure(name, "could not write it whole",
                                      close_errno != 0 ? close_errno : write_errno)};
    }
    // Set before the checks below, so the destructor no longer discards: when the target has
    // changed, the temporary file must survive, as the message names it. A second commit() is
    // refused even after such a failure.
    state.committed = true;
    if (state.straight) return {};
    const std::string temporary = state.writing.string();
    forget_partial_file(state.partial_entry);
    state.partial_entry = -1;
    if (!identity_at(state.writing).same_file(state.temporary)) {
        return Failure{name + ": its temporary file " + temporary +
                       " was removed or replaced while it was written; nothing was made"};
    }
    // Compares size and modification time as well, so a rewrite in place that keeps the inode is
    // noticed too.
    if (!(identity_at(state.target) == state.target_at_start)) {
        return Failure{name +
                       ": another program wrote it while this one did; it is left as it is, "
                       "and this run's file is " +
                       temporary};
    }
    // The rename swaps the file in one step: a reader opening the name gets the old file or the
    // new one, never part of one.
    if (::rename(state.writing.c_str(), state.target.c_str()) != 0) {
        // Saved first, because unlink() may overwrite errno.
        const int rename_errno = errno;
        ::unlink(state.writing.c_str());
        return Failure{system_failure(name, "cannot give the file its name", rename_errno)};
    }
    return {};
}

Status OutputFile::commit_bytes(std::span<const uint8_t> bytes) {
    std::FILE* out = stream();
    if (out == nullptr) return Failure{state_->path.string() + ": cannot write to it"};
    // A short write needs no check here: it sets the stream's error flag, which commit() reads.
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    return commit();
}

Status prepare_output_folder(const fs::path& folder) {
    const std::string name = folder.string();
    std::error_code error;
    // Its error is not final: the stat below decides, and the error only supplies the reason when
    // there is no folder.
    fs::create_directories(folder, error);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return Failure{
            system_failure(name, "cannot make the folder", error ? error.value() : errno)};
    }
    if (!S_ISDIR(status.st_mode))
        return Failure{name + ": " + kind_of_file(status.st_mode) + ", not a folder"};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name becomes, for example, ".lanterns-probe.partial-4711-3" inside the folder;
        // O_EXCL ensures that only a file made here is unlinked.
        const fs::path probe = temporary_name(folder / ".lanterns-probe");
        const EndingSignalsHeld held;  // the probe never outlives this loop
        const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(probe.c_str());
            return {};
        }
        if (errno != EEXIST) return Failure{system_failure(name, "cannot write there", errno)};
    }
    return Failure{name + ": no free name to try a write with"};
}

Status write_output_file(const fs::path& path, std::span<const uint8_t> bytes, Existing existing) {
    Result<OutputFile> output = OutputFile::create(path, existing);
    if (!output) return Failure{output.error()};
    // On failure the local OutputFile is destroyed on return, and its destructor clears up
    // whatever was not committed.
    return output->commit_bytes(bytes);
}

}  // namespace lanterns::files
