// Where the runner finds the bundled sample data, and when it plays it: for
// each data file that the programs to be played read (the program table
// says which) and the data folder lacks, the sample's file of that name is
// used instead.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lanterns::apps {

// The sample data of the running executable: the folder "data" beside it in
// a build, the data folder under share/ in an installed tree.
std::filesystem::path bundled_sample_folder();

struct SampleUse {
    std::filesystem::path folder;  // empty when the sample is not needed or not there
    std::string note;              // one line that says what is used, when folder is set
};

SampleUse plan_sample_use(const std::filesystem::path& data_folder,
                          const std::vector<std::string>& data_files,
                          const std::filesystem::path& sample_folder);

}  // namespace lanterns::apps
