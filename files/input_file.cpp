/*
 * Reads regular files whole or from the start, or gives their size, with one line of text on
 * failure. The public functions share open_regular, which checks the opened descriptor and leaves
 * it in the caller's Descriptor to be closed on return. The whole-file read holds the file to the
 * size seen at opening, while the head read accepts fewer bytes.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "files/file_kind.h"

namespace lanterns::files {

namespace {

// Closes a descriptor on every path out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Called once an open has failed with ENOENT. lstat looks at the name itself, so a link found here
// is one whose target is missing.
std::string missing(const std::string& name) {
    struct stat link {};
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        return name + ": missing (a symbolic link to nothing)";
    }
    return name + ": missing (no such file)";
}

// Opens a regular file for reading into `file`; its size, or the line.
// Not blocking, so that opening a FIFO returns at once; the file is looked at
// through the descriptor itself, so nothing can swap it between the check
// and the read.
Result<uint64_t> open_regular(const std::string& name, Descriptor& file) {
    // Stored in the caller's object at once, so the failures below close it too.
    file.fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno == ENOENT) return Failure{missing(name)};
        return Failure{system_failure(name, "cannot read it", errno)};
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return Failure{system_failure(name, "cannot read it", errno)};
    if (S_ISDIR(status.st_mode)) return Failure{name + ": is a folder"};
    if (!S_ISREG(status.st_mode)) {
        return Failure{name + ": " + kind_of_file(status.st_mode) + ", not a regular file"};
    }
    return static_cast<uint64_t>(status.st_size);
}

}  // namespace

Result<uint64_t> input_file_size(const std::filesystem::path& path) {
    Descriptor file;
    return open_regular(path.string(), file);
}

Result<std::vector<uint8_t>> read_input_head(const std::filesystem::path& path, size_t count) {
    const std::string name = path.string();
    Descriptor file;
    const Result<uint64_t> opened = open_regular(name, file);
    if (!opened) return Failure{opened.error()};
    // The smaller is chosen in 64 bits before narrowing: a count of 16 on a 10-byte file makes a
    // 10-byte buffer.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(count, *opened)));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return Failure{system_failure(name, "cannot read it", errno)};
        // The file has shrunk since its size was taken; the resize below drops the unread tail.
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

Result<std::vector<uint8_t>> read_input_file(const std::filesystem::path& path,
                                             const InputLimit& limit) {
    const std::string name = path.string();
    Descriptor file;
    const Result<uint64_t> opened = open_regular(name, file);
    if (!opened) return Failure{opened.error()};
    const uint64_t size = *opened;
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (size > limit.bytes) {
        return Failure{name + ": " + std::to_string(size) + " bytes, more than " + limit.what +
                       " can have (" + std::to_string(limit.bytes) + ")"};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = 0;
    // One read may bring less than asked, so each goes on from got. A signal's interruption is
    // simply tried again, and an empty file skips the loop.
    while (got < bytes.size()) {
        const ssize_t count = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return Failure{system_failure(name, "cannot read it", errno)};
        if (count == 0) break;
        got += static_cast<size_t>(count);
    }
    if (got != bytes.size()) return Failure{name + ": became shorter while it was read"};
    // Asks for one byte past the expected size; getting it means the file now goes on beyond what
    // was read.
    uint8_t more = 0;
    if (::read(file.fd, &more, 1) > 0) return Failure{name + ": grew while it was read"};
    return bytes;
}

}  // namespace lanterns::files
