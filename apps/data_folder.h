// Where the data files are: the folder given with --data, or by default the
// current folder when it holds the files that the parts to play read.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "apps/play_options.h"
#include "apps/program_table.h"

namespace lanterns::apps {

struct DataFolder {
    std::optional<std::filesystem::path> path;
    std::string problem;  // one line when there is no folder to play from
};

DataFolder find_data_folder(const PlayOptions& options,
                            std::span<const ProgramEntry* const> programs);

}  // namespace lanterns::apps
