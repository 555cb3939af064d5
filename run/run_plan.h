// From the runner's words to a run: the one step from parsed options to the
// run's settings and song, taken alike by `lanterns run`, `lanterns show`
// and the web page, so that an option means the same to all of them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "player/music_song.h"
#include "run/play_options.h"
#include "run/run_builder.h"

namespace lanterns::run {

// Where a run's data files are when --data names no folder: the caller's
// own folder (the runner's current folder, the page's folder of the
// person's files), and a folder for a file it lacks (the bundled sample;
// empty: none). A folder named with --data is taken as it is, with no
// fallback.
struct UnnamedData {
    std::filesystem::path folder;
    std::filesystem::path fallback;
};

struct RunPlan {
    RunSettings settings;
    // What the player plays; null without the player.
    std::unique_ptr<player::MusicSong> song;
    // The run has sound to give: a song, and not --mute.
    bool audible = false;
};

// The run the options ask for: its programs, its data folders, memory, key
// presses, whether the player is resident, and the song, read here. One line
// naming the folder or file when the data folder is none or the module
// cannot be read.
Result<RunPlan> plan_run(const PlayOptions& options, const UnnamedData& unnamed);

// A run as the runner's words ask for it: the options they parse to, and
// the plan made of them.
struct PlannedRun {
    PlayOptions options;
    RunPlan plan;
};

// `words`: the command ("run" or "show") and its options, parsed by the
// runner's parser and planned with `unnamed`. One line naming the culprit
// when the words or the files will not do.
Result<PlannedRun> plan_words(const std::vector<std::string>& words, const UnnamedData& unnamed);

// The song the options have the player play (the bundled tune or --music);
// null without the player. For a second run of the same options.
Result<std::unique_ptr<player::MusicSong>> song_of(const PlayOptions& options);

}  // namespace lanterns::run
