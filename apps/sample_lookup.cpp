#include "apps/sample_lookup.h"

#include <cctype>

namespace lanterns::apps {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whether the folder holds the file, its name matched without regard to
// case as the DOS file layer does.
bool holds(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (upper(entry->path().filename().string()) == name) return true;
    }
    return false;
}

}  // namespace

fs::path bundled_sample_folder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path folder = executable.parent_path();
    // The build keeps the sample beside the programs; an installed tree
    // keeps it under share/, reached from the runner's folder or from the
    // programs' folder. Only relative steps are taken, so a tree moved
    // elsewhere as a whole still finds its own sample.
    for (const char* relative :
         {"data", LANTERNS_DATA_FROM_BINDIR, LANTERNS_DATA_FROM_PROGRAMDIR}) {
        const fs::path candidate = (folder / relative).lexically_normal();
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return folder / "data";
}

SampleUse plan_sample_use(const fs::path& data_folder, const std::vector<std::string>& data_files,
                          const fs::path& sample_folder) {
    std::string names;
    for (const std::string& name : data_files) {
        if (holds(data_folder, name) || sample_folder.empty() || !holds(sample_folder, name))
            continue;
        names += (names.empty() ? "" : " and ") + name;
    }
    if (names.empty()) return {};
    return SampleUse{sample_folder, data_folder.string() + " has no " + names +
                                        ": playing the bundled sample from " +
                                        sample_folder.string()};
}

}  // namespace lanterns::apps
