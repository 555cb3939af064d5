// The runner's command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lanterns::apps {

struct RunOptions {
    std::string command;  // "run" or "help"
    std::string program;
    std::filesystem::path data_dir = ".";
    std::optional<std::filesystem::path> frames_dir;
    std::vector<uint64_t> key_press_ticks;
    uint64_t memory_bytes = 16u << 20;
    bool no_player = false;  // run without the resident music player
};

struct ParseResult {
    std::optional<RunOptions> options;
    std::string error;  // one line naming the culprit when options is empty
};

ParseResult parse_options(const std::vector<std::string>& arguments);

extern const char kUsage[];

}  // namespace lanterns::apps
