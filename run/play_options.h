// The command line of `lanterns run PROGRAM` and `lanterns show`: how to play.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "machine/settings.h"
#include "present/pacing.h"
#include "present/screen_layout.h"
#include "run/media_options.h"

namespace lanterns::run {
struct Program;
}

namespace lanterns::run {

struct PlayOptions {
    bool whole_show = false;  // `show`: the five programs in turn
    std::string program;      // `run`: the one program
    bool help = false;
    std::filesystem::path data_dir = ".";
    // --data was given: the folder is the one the user means, so a file it
    // lacks fails as on the PC, and no bundled sample stands in.
    bool data_named = false;
    std::optional<std::filesystem::path> frames_dir;
    std::optional<std::filesystem::path> record_path;  // a video of every refresh
    bool lossless = false;                             // of the recording
    std::vector<uint64_t> key_press_ticks;
    uint64_t memory_bytes = machine::kDefaultMemoryPoolBytes;
    // How a person sees it: in a window unless headless.
    bool headless = false;
    bool fullscreen = false;
    present::Pacing pacing = present::Pacing::show_clock;
    present::Scaling scaling = present::Scaling::sharp;
    std::optional<uint64_t> screenshot_at_ticks;
    bool no_player = false;                           // run without the resident music player
    std::optional<std::filesystem::path> music_file;  // another module than the bundled tune
    bool mute = false;                                // the player plays, nothing is heard
    // "NNNNNN sha1" of every latched image that differs from the one before.
    std::optional<std::filesystem::path> digests_path;
    MediaOptions media;  // the recording's rate and size, the stretch written
};

// `command` is "run" or "show"; `arguments` are the words after it. A bad
// command line fails with one line naming its culprit.
Result<PlayOptions> parse_play_options(const std::string& command,
                                       const std::vector<std::string>& arguments);

// `lanterns run --help` and `lanterns show --help`.
std::string play_usage();

// The programs the options play, in order: one part, or the whole show.
std::vector<const Program*> programs_to_play(const PlayOptions& options);

// Seconds of virtual time as dot-clock ticks; none for what is not a time
// from 0 to 10^6 seconds.
std::optional<uint64_t> seconds_to_ticks(const std::string& text);
// The same for the value of `option`, refused with one line that names the
// option.
Result<uint64_t> time_of_option(std::string_view option, const std::string& value);

}  // namespace lanterns::run
