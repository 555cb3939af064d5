// A command that reads one file and writes another must not write over the
// one it reads: `lanterns script make clip.mp4 clip.mp4` would otherwise
// replace the clip with a stroke script. The output is the input when the
// two names are the same, when they lead to the same place through links, or
// when they are the same file under two names (the same device and inode: a
// hard link, a bind mount).
#pragma once

#include <filesystem>

#include "base/result.h"

namespace lanterns::files {

// One line naming both when `output` is `input` by any of those ways; an
// output that does not exist yet, or an input that does not, passes (the
// input's own check says what is wrong with it).
Status output_is_not_input(const std::filesystem::path& output, const std::filesystem::path& input);

}  // namespace lanterns::files
