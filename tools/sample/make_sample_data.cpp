// Build step: writes the bundled sample data, LANTERNS.05H and LANTERNS.04H,
// into the folder given on the command line.
#include <filesystem>
#include <iostream>

#include "base/exit_codes.h"
#include "common/picture.h"
#include "files/output_file.h"
#include "strokes/stroke_format.h"
#include "tools/sample/sample_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_data FOLDER\n";
        return lanterns::base::kExitUsage;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // A folder that already exists is no error, so the step can be run again; passing the error
    // code reports failure here instead of throwing.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "make_sample_data: " << folder.string() << ": " << error.message() << "\n";
        return lanterns::base::kExitFailure;
    }
    // Both files are made in memory before the first is written.
    for (const auto& [name, bytes] :
         {std::pair{lanterns::common::kPictureFileName, lanterns::tools::make_sample_picture()},
          std::pair{lanterns::strokes::kScriptFileName, lanterns::tools::make_sample_script()}}) {
        const lanterns::Status written = lanterns::files::write_output_file(folder / name, bytes);
        // The first failure ends the run with a failing exit code, so the build step stops; a
        // picture already written stays in the folder.
        if (!written) {
            std::cerr << "make_sample_data: " << written.error() << "\n";
            return lanterns::base::kExitFailure;
        }
    }
    return 0;
}
