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
#include "present/clip_range.h"
#include "present/digest_log.h"
#include "run/program_table.h"
#include "run/run_builder.h"
#include "run/run_plan.h"

namespace lanterns::apps {

int play(const PlayOptions& options) {
    // Before any output exists, so that a signal at any moment ends the run
    // through the same unwind that finishes or removes what it writes.
    frontend::InterruptSink interrupt;
    Result<run::RunPlan> planned = run::plan_run(
        options, {.folder = options.data_dir, .fallback = tools::bundled_sample_folder()});
    if (!planned) {
        std::cerr << "lanterns: " << planned.error() << "\n";
        return 2;
    }
    run::RunSettings& settings = planned->settings;
    // The sample stands in only for what the data folder lacks, and says so.
    const tools::SampleUse sample = tools::plan_sample_use(settings.machine.current_directory,
                                                           run::data_files_of(settings.programs),
                                                           settings.machine.fallback_directory);
    settings.machine.fallback_directory = sample.folder;
    // A clip's start must lie inside the run, which only a run tells. The
    // same song: the counter, and so the screens' wait, follow its ticks.
    std::optional<uint64_t> refreshes;
    const auto count = [&] {
        auto again = run::song_of(options);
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
    const bool with_sound = planned->audible;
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

    run::RunBuilder run(settings, std::move(planned->song));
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
    if (run::report_machine_fault(outcome)) return 1;
    if (recording && recording->finish() != 0) return 1;
    if (options.digests_path) {
        const std::string text = digests.text();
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
