#include "files/output_not_input.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace lanterns::files {

namespace fs = std::filesystem;

namespace {

// The device and inode a name leads to, following links.
std::optional<std::pair<dev_t, ino_t>> file_at(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

// How the two names come to the same file, in the words of the line; empty
// when they do not.
std::string how_same(const fs::path& output, const fs::path& input) {
    if (output.lexically_normal() == input.lexically_normal()) return "the same name";
    std::error_code failed;
    const fs::path real_output = fs::weakly_canonical(output, failed);
    const bool output_known = !failed;
    const fs::path real_input = fs::weakly_canonical(input, failed);
    if (output_known && !failed && real_output == real_input)
        return "by another name or through a link";
    const auto output_file = file_at(output), input_file = file_at(input);
    if (output_file && output_file == input_file) return "the same file under another name";
    return {};
}

}  // namespace

Status output_is_not_input(const fs::path& output, const fs::path& input) {
    if (!file_at(output) || !file_at(input)) return {};
    const std::string how = how_same(output, input);
    if (how.empty()) return {};
    return Failure{output.string() + ": is the input " + input.string() + " (" + how +
                   "); it is left as it is"};
}

}  // namespace lanterns::files
