#include "run/run_plan.h"

#include <system_error>
#include <utility>

namespace lanterns::run {

namespace fs = std::filesystem;

Result<std::unique_ptr<player::MusicSong>> song_of(const PlayOptions& options) {
    if (options.no_player) return std::unique_ptr<player::MusicSong>();
    return player::load_music_song(options.music_file);
}

Result<RunPlan> plan_run(const PlayOptions& options, const UnnamedData& unnamed) {
    RunPlan plan;
    machine::MachineSettings& machine = plan.settings.machine;
    machine.current_directory = options.data_named ? options.data_dir : unnamed.folder;
    if (!options.data_named) machine.fallback_directory = unnamed.fallback;
    std::error_code error;
    if (!fs::is_directory(machine.current_directory, error)) {
        return Failure{"--data " + machine.current_directory.string() + ": no such folder"};
    }
    // The player's music, read before anything runs.
    Result<std::unique_ptr<player::MusicSong>> song = song_of(options);
    if (!song) return Failure{song.error()};
    plan.song = std::move(*song);
    plan.audible = plan.song && !options.mute;
    plan.settings.programs = programs_to_play(options);
    machine.memory_pool_bytes = options.memory_bytes;
    machine.key_press_ticks = options.key_press_ticks;
    plan.settings.resident_player = !options.no_player;
    return plan;
}

Result<PlannedRun> plan_words(const std::vector<std::string>& words, const UnnamedData& unnamed) {
    if (words.empty()) return Failure{"no command"};
    Result<PlayOptions> options = parse_play_options(words[0], {words.begin() + 1, words.end()});
    if (!options) return Failure{options.error()};
    Result<RunPlan> plan = plan_run(*options, unnamed);
    if (!plan) return Failure{plan.error()};
    return PlannedRun{std::move(*options), std::move(*plan)};
}

}  // namespace lanterns::run
