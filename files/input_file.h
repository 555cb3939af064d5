// Every file the runner and the tools read whole (a module for the player, a
// stroke script, an image, a picture file) is read here. It must be a regular
// file, since a FIFO would wait for ever and a device never end, and no
// larger than its format allows, so that /dev/zero or a huge file is refused
// with one line rather than read until memory runs out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace lanterns::files {

struct InputLimit {
    uint64_t bytes;    // the largest file the format can have
    std::string what;  // the format, in the message: "a stroke script"
};

// The size of a regular file, after the same checks as below but the limit.
Result<uint64_t> input_file_size(const std::filesystem::path& path);

// Up to `count` bytes from the start of a regular file (fewer when it is
// shorter), after the same checks: enough to tell what format it is in.
Result<std::vector<uint8_t>> read_input_head(const std::filesystem::path& path, size_t count);

// The file's bytes, or one line naming it: missing, a link to nothing, not a
// regular file, larger than the limit, or unreadable.
Result<std::vector<uint8_t>> read_input_file(const std::filesystem::path& path,
                                             const InputLimit& limit);

}  // namespace lanterns::files
