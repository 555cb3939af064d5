/*
 * Turns command words into a run ready to be built: the words are parsed into options, and the
 * options settle the data folder, the song and the programs. The first step that fails ends the
 * chain with its message, so no half-filled plan gets out. Song loading stands apart so that a
 * second run can load its own.
 */
#include "run/run_plan.h"

#include <system_error>
#include <utility>

namespace lanterns::run {

namespace fs = std::filesystem;

Result<std::unique_ptr<player::MusicSong>> song_of(const PlayOptions& options) {
    // Null counts as success here, and the music file is not opened.
    if (options.no_player) return std::unique_ptr<player::MusicSong>();
    return player::load_music_song(options.music_file);
}

Result<RunPlan> plan_run(const PlayOptions& options, const UnnamedData& unnamed) {
    RunPlan plan;
    machine::MachineSettings& machine = plan.settings.machine;
    machine.current_directory = options.data_named ? options.data_dir : unnamed.folder;
    if (!options.data_named) machine.fallback_directory = unnamed.fallback;
    std::error_code error;
    // Given an error code, the check does not throw; a path that cannot be examined counts as no
    // folder.
    if (!fs::is_directory(machine.current_directory, error)) {
        return Failure{"--data " + machine.current_directory.string() + ": no such folder"};
    }
    // The player's music, read before anything runs.
    plan.song = LANTERNS_TRY(song_of(options));
    plan.audible = plan.song && !options.mute;
    plan.settings.programs = programs_to_play(options);
    machine.memory_pool_bytes = options.memory_bytes;
    machine.key_press_ticks = options.key_press_ticks;
    plan.settings.resident_player = !options.no_player;
    return plan;
}

Result<PlannedRun> plan_words(const std::vector<std::string>& words, const UnnamedData& unnamed) {
    // Must come first: words[0] and begin() + 1 below need at least one word.
    if (words.empty()) return Failure{"no command"};
    PlayOptions options =
        LANTERNS_TRY(parse_play_options(words[0], {words.begin() + 1, words.end()}));
    RunPlan plan = LANTERNS_TRY(plan_run(options, unnamed));
    return PlannedRun{std::move(options), std::move(plan)};
}

}  // namespace lanterns::run
