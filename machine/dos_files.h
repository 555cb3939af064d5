// DOS file services over a host folder: INT 21h functions 3Dh (open),
// 3Fh (read) and 3Eh (close).
//
// The current directory is a host folder; a name that it lacks may be looked
// up in a fallback folder too. Open takes a plain 8.3 name only
// (no drive, separator or ".."), matched without regard to case. An access
// mode that writes (1 or 2) fails on a read-only file, which is a file whose
// owner write permission bit is clear; the bit itself is checked, so this
// holds when running as root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lanterns::machine {

// DOS error codes returned in AX with the carry flag set.
enum class DosError : uint16_t {
    none = 0,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    invalid_access_mode = 12,
};

struct DosResult {
    DosError error = DosError::none;
    uint32_t value = 0;  // the handle of an open, the count of a read
    bool ok() const { return error == DosError::none; }
};

bool is_plain_8_3_name(std::string_view name);

class DosFiles {
  public:
    explicit DosFiles(std::filesystem::path current_directory,
                      std::filesystem::path fallback_directory = {});

    // access_mode: 0 read, 1 write, 2 read and write.
    DosResult open(std::string_view name, uint8_t access_mode);
    DosResult read(uint16_t handle, std::span<uint8_t> destination);
    DosResult close(uint16_t handle);

    // One line in the host's words on why the last failing call failed,
    // for the runner's message (which file, and what was wrong).
    const std::string& last_failure() const { return last_failure_; }
    // The host path behind an open handle, or empty.
    std::string host_path(uint16_t handle) const;
    // Lets a caller that found a fault of its own (a wrong count) say why.
    void note_failure(std::string why) { last_failure_ = std::move(why); }

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    DosResult fail(DosError error, std::string why);

    std::filesystem::path directory_;
    std::filesystem::path fallback_;
    std::map<uint16_t, std::unique_ptr<std::FILE, FileCloser>> open_files_;
    std::map<uint16_t, std::string> open_names_;
    uint16_t next_handle_ = 5;  // 0..4 are the standard devices
    std::string last_failure_;
};

}  // namespace lanterns::machine
