/*
 * Picks the folder the data files are read from and words the complaint when there is none. A
 * folder given by the user is taken as it is. Otherwise the files needed by the chosen parts are
 * gathered, looked up in the current folder without regard to case, and either that folder or one
 * line naming the absent files is returned.
 */
#include "apps/data_folder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

namespace lanterns::apps {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPictureFile = "LANTERNS.05H";
constexpr std::string_view kStrokeScriptFile = "LANTERNS.04H";

// The data files a part reads, in the order the show needs them.
std::vector<std::string_view> data_files_of(std::string_view program) {
    // Two parts share the picture file, and a part with no entry here needs no files at all, so it
    // can play from any folder.
    if (program == "lenses" || program == "vectors") return {kPictureFile};
    if (program == "strokes") return {kStrokeScriptFile};
    return {};
}

std::string upper(std::string text) {
    // std::toupper is undefined for negative values, so each byte goes through unsigned char
    // first; a file name may hold bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The names of `folder`'s files in upper case, as DOS matches them.
std::set<std::string> upper_case_file_names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty loop instead of an
    // exception, so every needed file then counts as missing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) names.insert(upper(entry.path().filename().string()));
    }
    return names;
}

std::string join(const std::vector<std::string_view>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The separator depends on what follows: two names give "A and B", three give "A, B and
        // C".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

DataFolder find_data_folder(const PlayOptions& options,
                            std::span<const ProgramEntry* const> programs) {
    if (options.data_dir_given) return DataFolder{options.data_dir, {}};
    std::vector<std::string_view> needed;
    for (const ProgramEntry* program : programs) {
        for (std::string_view name : data_files_of(program->name)) {
            // Lenses and vectors together ask for LANTERNS.05H twice; keeping the first mention
            // stops the message from naming it twice.
            if (std::find(needed.begin(), needed.end(), name) == needed.end())
                needed.push_back(name);
        }
    }
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const std::set<std::string> present = upper_case_file_names(here);
    std::vector<std::string_view> missing;
    for (std::string_view name : needed) {
        // The set holds upper-case names and the constants are upper case too, so lanterns.05h on
        // disk is found.
        if (!present.contains(std::string(name))) missing.push_back(name);
    }
    if (missing.empty()) return DataFolder{fs::path("."), {}};
    // No bundled sample data to fall back on: say what is missing and where.
    return DataFolder{std::nullopt, join(missing) + (missing.size() == 1 ? " is" : " are") +
                                        " not in " + here.string() +
                                        " (give --data DIR with the data files)"};
}

}  // namespace lanterns::apps
