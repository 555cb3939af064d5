// Helpers of the data tools' tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lanterns::tools::testing {

// The folder where the build put the bundled sample data.
inline std::filesystem::path built_sample_folder() {
    return std::filesystem::path(LANTERNS_BIN_DIR) / "data";
}

std::vector<uint8_t> read_file(const std::filesystem::path& path);

// The photograph whose colours the palette test measures: a landscape from a
// Debian wallpaper package that the build's package list installs.
inline const char kPhotograph[] = "/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg";

}  // namespace lanterns::tools::testing
