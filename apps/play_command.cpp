#include "apps/play_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/front_ends.h"
#include "apps/program_table.h"
#include "frontend/clip_range.h"
#include "frontend/frame_dump.h"
#include "frontend/recording.h"
#include "machine/machine.h"
#include "machine/run_end.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "tools/sample_lookup.h"

namespace lanterns::apps {

namespace fs = std::filesystem;

namespace {

// One line naming the culprit; empty when the folder can be written.
std::string prepare_frames_dir(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "--frames " + folder.string() + ": " + error.message();
    const fs::path probe = folder / ".lanterns-write-test";
    {
        std::ofstream out(probe);
        if (!out) return "--frames " + folder.string() + ": cannot write there";
    }
    fs::remove(probe, error);
    return {};
}

// The programs to play, in order.
std::vector<const ProgramEntry*> programs_to_play(const PlayOptions& options) {
    if (!options.whole_show) return {find_program(options.program)};
    std::vector<const ProgramEntry*> programs;
    for (const ProgramEntry& entry : show_programs()) programs.push_back(&entry);
    return programs;
}

// Runs one program; a failure stop's message goes to standard error with
// what the file layer knows of the cause.
int run_one(machine::Machine& machine, const ProgramEntry& program, std::string& printed) {
    printed.clear();
    const int exit_code = program.run(machine);
    if (!printed.empty()) {
        std::cerr << "lanterns: " << program.name << ": " << printed;
        const std::string& why = machine.files().last_failure();
        if (!why.empty()) std::cerr << " (" << why << ")";
        std::cerr << "\n";
    }
    return exit_code;
}

// How many refreshes the run will latch, for the progress bar: the same run
// once more on a machine of its own without sinks, which latches no images
// and so costs a small part of the recording. The run is deterministic, so
// the count is exact, key presses included, as long as this machine is set
// up as play() sets up the one it records.
uint64_t count_refreshes(machine::MachineSettings settings, const PlayOptions& options,
                         const std::vector<const ProgramEntry*>& programs) {
    settings.on_print = [](std::string_view) {};
    machine::Machine machine(settings);
    // The same song: the counter, and so the screens' wait, follow its ticks.
    std::string problem;
    std::unique_ptr<player::MusicSong> song;
    if (!options.no_player) song = player::load_music_song(options.music_file, problem);
    player::ResidentPlayer music_player(song ? std::unique_ptr<player::Song>(std::move(song))
                                             : std::make_unique<player::SilentSong>());
    if (!options.no_player) music_player.install(machine);
    try {
        for (const ProgramEntry* program : programs) {
            if (program->run(machine) != 0) break;
        }
        machine.finish();
    } catch (const machine::MachineFault&) {
        // The run itself reports it.
    }
    return machine.latched_refreshes();
}

// The machine a run plays on; DOS print lands in `printed`.
machine::MachineSettings machine_settings(const PlayOptions& options,
                                          const tools::SampleUse& sample, std::string& printed) {
    machine::MachineSettings settings;
    settings.current_directory = options.data_dir;
    settings.fallback_directory = sample.folder;
    settings.memory_pool_bytes = options.memory_bytes;
    settings.key_press_ticks = options.key_press_ticks;
    // The show starts in text mode, at the DOS prompt; so do the text screens
    // alone. A 32-bit program alone starts as if the opening had run before
    // it: mode 13h, black.
    const bool starts_in_text =
        options.whole_show || options.program == "opening" || options.program == "closing";
    settings.start_mode =
        starts_in_text ? machine::VideoMode::text80x25 : machine::VideoMode::graphics320x200;
    settings.on_print = [&printed](std::string_view text) { printed += text; };
    return settings;
}

}  // namespace

int play(const PlayOptions& options) {
    std::error_code error;
    if (!fs::is_directory(options.data_dir, error)) {
        std::cerr << "lanterns: --data " << options.data_dir.string() << ": no such folder\n";
        return 2;
    }
    // The player's music, read before anything runs.
    std::unique_ptr<player::MusicSong> song;
    if (!options.no_player) {
        std::string problem;
        song = player::load_music_song(options.music_file, problem);
        if (!song) {
            std::cerr << "lanterns: " << problem << "\n";
            return 2;
        }
    }
    const std::vector<const ProgramEntry*> programs = programs_to_play(options);

    std::vector<std::string> names;
    for (const ProgramEntry* program : programs) names.emplace_back(program->name);
    const tools::SampleUse sample =
        tools::plan_sample_use(options.data_dir, names, tools::bundled_sample_folder());
    player::SoundTrack* sound = song && !options.mute ? &song->sound() : nullptr;

    std::string printed;
    const machine::MachineSettings settings = machine_settings(options, sample, printed);
    // A clip's start must lie inside the run, which only a run tells.
    std::optional<uint64_t> refreshes;
    if (options.media.from_given) {
        refreshes = count_refreshes(settings, options, programs);
        if (const std::string problem = frontend::check_clip_start(options.media.clip, *refreshes);
            !problem.empty()) {
            std::cerr << "lanterns: " << problem << "\n";
            return 2;
        }
    }
    std::unique_ptr<frontend::FrameDump> dump;
    if (options.frames_dir) {
        const std::string problem = prepare_frames_dir(*options.frames_dir);
        if (!problem.empty()) {
            std::cerr << "lanterns: " << problem << "\n";
            return 2;
        }
        dump = std::make_unique<frontend::FrameDump>(*options.frames_dir);
    }
    std::unique_ptr<frontend::Recording> recording;
    if (options.record_path) {
        const bool audio = song && !options.mute;
        auto started =
            frontend::Recording::start(*options.record_path, {.size = options.media.size,
                                                              .rate = options.media.fps,
                                                              .clip = options.media.clip,
                                                              .lossless = options.lossless,
                                                              .audio = audio});
        if (!started) {
            std::cerr << "lanterns: --record " << started.error() << "\n";
            return 2;
        }
        recording = std::move(*started);
        if (frontend::Recording::shows_bar()) {
            if (!refreshes) refreshes = count_refreshes(settings, options, programs);
            recording->set_run_refreshes(*refreshes);
        }
    }
    // Said once the options and the output have been found good.
    if (!sample.note.empty()) std::cerr << "lanterns: " << sample.note << "\n";
    FrontEnds front_ends(options, options.whole_show ? "Lanterns" : "Lanterns: " + options.program,
                         sound);
    if (!front_ends.problem().empty()) {
        std::cerr << "lanterns: " << front_ends.problem() << "\n";
        return 1;
    }
    machine::Machine machine(settings);
    // The sound, when something plays or records it: attached first, it
    // catches up with each latch's instant before the front ends see the image.
    if (sound && recording) sound->attach(recording->audio_sink());
    if (sound && (recording || front_ends.plays_sound())) machine.attach_sink(sound);
    std::unique_ptr<frontend::ClippedSink> clipped_dump;
    if (dump && options.media.clip.is_clip()) {
        clipped_dump = std::make_unique<frontend::ClippedSink>(options.media.clip, *dump);
    }
    if (clipped_dump) {
        machine.attach_sink(clipped_dump.get());
    } else if (dump) {
        machine.attach_sink(dump.get());
    }
    // The music player is resident before the show starts.
    player::ResidentPlayer music_player(song ? std::unique_ptr<player::Song>(std::move(song))
                                             : std::make_unique<player::SilentSong>());
    if (!options.no_player) music_player.install(machine);
    if (recording) machine.attach_sink(recording.get());
    front_ends.attach_to(machine);

    int exit_code = 0;
    try {
        for (const ProgramEntry* program : programs) {
            exit_code = run_one(machine, *program, printed);
            if (exit_code != 0) break;
        }
        machine.finish();
    } catch (const machine::RunStopped& stopped) {
        exit_code = stopped.exit_code;
    } catch (const machine::MachineFault& fault) {
        std::cerr << "lanterns: machine fault: " << fault.what() << "\n";
        return 1;
    }
    // The last picture is seen for one refresh; so is its sound.
    if (sound) sound->advance_to(machine.now_ticks() + machine::kTicksPerRefresh);
    if (recording && recording->finish() != 0) return 1;
    if (dump && !dump->failure().empty()) {
        std::cerr << "lanterns: frame dump: " << dump->failure() << "\n";
        return 1;
    }
    return front_ends.exit_code_after_run(exit_code);
}

}  // namespace lanterns::apps
