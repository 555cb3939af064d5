#include "apps/play_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/front_ends.h"
#include "apps/sample_lookup.h"
#include "files/output_file.h"
#include "frontend/frame_dump.h"
#include "frontend/interrupt_sink.h"
#include "frontend/recorder/recording.h"
#include "player/music_song.h"
#include "present/clip_range.h"
#include "present/digest_log.h"
#include "run/program_table.h"
#include "run/run_builder.h"

namespace lanterns::apps {

namespace fs = std::filesystem;

namespace {

// The player's music, or none (null) without the player.
Result<std::unique_ptr<player::MusicSong>> load_song(const PlayOptions& options) {
    if (options.no_player) return std::unique_ptr<player::MusicSong>();
    return player::load_music_song(options.music_file);
}

}  // namespace

int play(const PlayOptions& options) {
    // Before any output exists, so that a signal at any moment ends the run
    // through the same unwind that finishes or removes what it writes.
    frontend::InterruptSink interrupt;
    std::error_code error;
    if (!fs::is_directory(options.data_dir, error)) {
        std::cerr << "lanterns: --data " << options.data_dir.string() << ": no such folder\n";
        return 2;
    }
    // The player's music, read before anything runs.
    auto loaded = load_song(options);
    if (!loaded) {
        std::cerr << "lanterns: " << loaded.error() << "\n";
        return 2;
    }
    std::unique_ptr<player::MusicSong> song = std::move(*loaded);
    run::RunSettings settings;
    settings.programs = programs_to_play(options);
    // A folder named with --data is the user's: no sample stands in there.
    const tools::SampleUse sample =
        tools::plan_sample_use(options.data_dir, run::data_files_of(settings.programs),
                               options.data_named ? fs::path() : tools::bundled_sample_folder());
    settings.data_folder = options.data_dir;
    settings.fallback_folder = sample.folder;
    settings.memory_pool_bytes = options.memory_bytes;
    settings.key_press_ticks = options.key_press_ticks;
    settings.resident_player = !options.no_player;
    // A clip's start must lie inside the run, which only a run tells. The
    // same song: the counter, and so the screens' wait, follow its ticks.
    std::optional<uint64_t> refreshes;
    const auto count = [&] {
        auto again = load_song(options);
        return run::count_refreshes(settings, again ? std::move(*again) : nullptr);
    };
    if (options.media.from_given) {
        refreshes = count();
        if (const std::string problem = frontend::check_clip_start(options.media.clip, *refreshes);
            !problem.empty()) {
            std::cerr << "lanterns: " << problem << "\n";
            return 2;
        }
    }
    std::unique_ptr<frontend::FrameDump> dump;
    if (options.frames_dir) {
        if (const Status ready = files::prepare_output_folder(*options.frames_dir); !ready) {
            std::cerr << "lanterns: --frames " << ready.error() << "\n";
            return 2;
        }
        dump = std::make_unique<frontend::FrameDump>(*options.frames_dir);
    }
    // The digests are written at the end, to a name checked now; a FIFO or a
    // device (/dev/stdout) is written straight, as naming it asks.
    std::optional<files::OutputFile> digests_file;
    if (options.digests_path) {
        Result<files::OutputFile> opened =
            files::OutputFile::create(*options.digests_path, files::Existing::write_streams);
        if (!opened) {
            std::cerr << "lanterns: --digests " << opened.error() << "\n";
            return 2;
        }
        digests_file.emplace(std::move(*opened));
    }
    const bool with_sound = song && !options.mute;
    std::unique_ptr<frontend::Recording> recording;
    if (options.record_path) {
        auto started =
            frontend::Recording::start(*options.record_path, {.size = options.media.size,
                                                              .rate = options.media.fps,
                                                              .clip = options.media.clip,
                                                              .lossless = options.lossless,
                                                              .audio = with_sound});
        if (!started) {
            std::cerr << "lanterns: --record " << started.error() << "\n";
            return 2;
        }
        recording = std::move(*started);
    }

    auto opened = FrontEnds::open(
        options, options.whole_show ? "Lanterns" : "Lanterns: " + options.program, with_sound);
    if (!opened) {
        std::cerr << "lanterns: " << opened.error() << "\n";
        return 1;
    }
    const std::unique_ptr<FrontEnds> front_ends = std::move(*opened);
    // Said once the run can go ahead.
    if (!sample.note.empty()) std::cerr << "lanterns: " << sample.note << "\n";
    if (recording && frontend::Recording::shows_bar()) {
        if (!refreshes) refreshes = count();
        recording->set_run_refreshes(*refreshes);
    }

    run::RunBuilder run(settings, std::move(song));
    if (with_sound && recording) run.attach_audio(recording->audio_sink());
    // What writes files keeps to the clip; the recorder keeps to it itself,
    // since its first frame shows the image on screen at the clip's start.
    std::vector<std::unique_ptr<frontend::ClippedSink>> clipped;
    const auto observe = [&](machine::LatchSink* sink) {
        if (options.media.clip.is_clip()) {
            clipped.push_back(std::make_unique<frontend::ClippedSink>(options.media.clip, *sink));
            sink = clipped.back().get();
        }
        run.attach(run::Phase::observes, sink);
    };
    if (dump) observe(dump.get());
    frontend::DigestLog digests;
    if (options.digests_path) observe(&digests);
    if (recording) run.attach(run::Phase::records, recording.get());
    run.attach(run::Phase::observes, &interrupt);
    front_ends->attach_to(run);

    const run::RunOutcome outcome = run.play();
    if (!outcome.fault.empty()) {
        std::cerr << "lanterns: machine fault: " << outcome.fault << "\n";
        return 1;
    }
    if (recording && recording->finish() != 0) return 1;
    if (options.digests_path) {
        std::string text;
        for (const std::string& line : digests.lines()) text += line + "\n";
        const Status written = digests_file->commit_bytes(
            {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        if (!written) {
            std::cerr << "lanterns: --digests " << written.error() << "\n";
            return 1;
        }
    }
    if (dump && !dump->failure().empty()) {
        std::cerr << "lanterns: frame dump: " << dump->failure() << "\n";
        return 1;
    }
    return front_ends->exit_code_after_run(outcome.exit_code);
}

}  // namespace lanterns::apps
