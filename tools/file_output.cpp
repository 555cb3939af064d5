/*
 * Writes and reads whole files, reporting failures as one line of text that names the path.
 * Writing goes through a temporary file that takes the real name only once it is complete.
 */
#include "tools/file_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace lanterns::tools {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string write_file_atomically(const fs::path& path, std::span<const uint8_t> bytes) {
    if (fs::is_directory(path)) return path.string() + ": is a folder";
    // Staying in the same folder keeps the rename within one file system; the process id keeps two
    // running programs from sharing a temporary name.
    const fs::path partial = path.string() + ".partial-" + std::to_string(::getpid());
    std::FILE* raw = std::fopen(partial.c_str(), "wb");
    if (raw == nullptr)
        return path.string() + ": cannot write there (" + std::strerror(errno) + ")";
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), raw);
    const int write_errno = errno;
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    const bool closed = std::fclose(raw) == 0;
    std::error_code error;
    if (written != bytes.size() || !closed) {
        fs::remove(partial, error);
        return path.string() + ": could not write it whole (" + std::strerror(write_errno) + ")";
    }
    fs::rename(partial, path, error);
    if (error) {
        // A separate code, so that the clean-up cannot replace the rename's error before it is
        // reported.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return path.string() + ": " + error.message();
    }
    return {};
}

bool read_whole_file(const fs::path& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        why = path.string() + ": is a folder";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        why = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only once the file is open: a failed open leaves the caller's bytes alone, while a
    // read error leaves those read so far.
    bytes.clear();
    uint8_t chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // fread returns 0 both at the end of the file and on an error; only this tells them apart.
    if (std::ferror(file.get())) {
        why = path.string() + ": read error";
        return false;
    }
    return true;
}

}  // namespace lanterns::tools
