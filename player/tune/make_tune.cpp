// Makes the bundled tune at build time: synthesises the instruments, reads
// the score and writes the module, plus a C++ file that embeds it.
//
//   make_tune SCORE OUT.xm OUT.cpp
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "base/exit_codes.h"
#include "base/result.h"

#include "player/tune/tune_from_score.h"

namespace {

using namespace lanterns::player::tune;

lanterns::Status write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) return lanterns::Failure{"cannot write " + path};
    return {};
}

std::string embedding(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    out << "// Made by make_tune from the score; do not edit.\n"
           "#include \"player/tune/bundled_tune.h\"\n\n"
           "namespace lanterns::player::tune {\n\nnamespace {\n\nconst uint8_t kTune[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 24 == 0 ? "\n" : "") << static_cast<int>(bytes[i]) << ',';
    }
    out << "\n};\n\n}  // namespace\n\n"
           "std::span<const uint8_t> bundled_tune() { return kTune; }\n\n"
           "}  // namespace lanterns::player::tune\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_tune SCORE OUT.xm OUT.cpp\n";
        return lanterns::base::kExitUsage;
    }
    std::ifstream score_file(argv[1]);
    if (!score_file) {
        std::cerr << "make_tune: cannot read " << argv[1] << "\n";
        return lanterns::base::kExitFailure;
    }
    std::stringstream score;
    score << score_file.rdbuf();
    try {
        const std::vector<uint8_t> bytes = make_tune_from_score(score.str());
        for (const auto& [path, text] :
             {std::pair{argv[2], std::string(bytes.begin(), bytes.end())},
              std::pair{argv[3], embedding(bytes)}}) {
            if (const lanterns::Status written = write_file(path, text); !written) {
                std::cerr << "make_tune: " << written.error() << "\n";
                return lanterns::base::kExitFailure;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "make_tune: " << argv[1] << ": " << error.what() << "\n";
        return lanterns::base::kExitFailure;
    }
    return 0;
}
