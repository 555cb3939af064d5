#include "apps/play_command.h"
#include "base/exit_codes.h"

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
#include "run/play_plan.h"
#include "run/program_table.h"
#include "run/run_plan.h"

namespace lanterns::apps {

namespace {

// What a run writes besides screenshots: the frame dump, the digests (kept
// by the log, written at the end to a name checked before the run), the
// recording.
struct Outputs {
    std::unique_ptr<frontend::FrameDump> dump;
    present::DigestLog digests;
    std::optional<files::OutputFile> digests_file;
    std::unique_ptr<frontend::Recording> recording;
};

// Opens what the options name, before anything runs; one line naming the
// option when one cannot be.
Result<std::unique_ptr<Outputs>> open_outputs(const run::PlayOptions& options, bool with_sound) {
    auto outputs = std::make_unique<Outputs>();
    if (options.frames_dir) {
        if (const Status ready = files::prepare_output_folder(*options.frames_dir); !ready)
            return Failure{"--frames " + ready.error()};
        outputs->dump = std::make_unique<frontend::FrameDump>(*options.frames_dir);
    }
    // A FIFO or a device (/dev/stdout) is written straight, as naming it asks.
    if (options.digests_path) {
        Result<files::OutputFile> opened =
            files::OutputFile::create(*options.digests_path, files::Existing::write_streams);
        if (!opened) return Failure{"--digests " + opened.error()};
        outputs->digests_file.emplace(std::move(*opened));
    }
    if (options.record_path) {
        auto started =
            frontend::Recording::start(*options.record_path, {.size = options.media.size,
                                                              .rate = options.media.fps,
                                                              .clip = options.media.clip,
                                                              .lossless = options.lossless,
                                                              .audio = with_sound});
        if (!started) return Failure{"--record " + started.error()};
        outputs->recording = std::move(*started);
    }
    return outputs;
}

// Completes each output after the run; fails with the line naming the first
// that could not be written.
Status finish_outputs(Outputs& outputs) {
    if (outputs.recording) LANTERNS_TRY(outputs.recording->finish());
    if (outputs.digests_file) {
        const std::string text = outputs.digests.text();
        const Status written = outputs.digests_file->commit_bytes(
            {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        if (!written) return Failure{"--digests " + written.error()};
    }
    if (outputs.dump && !outputs.dump->written()) {
        return Failure{"frame dump: " + outputs.dump->written().error()};
    }
    return {};
}

}  // namespace

int play(const run::PlayOptions& options) {
    // Before any output exists, so that a signal at any moment ends the run
    // through the same unwind that finishes or removes what it writes.
    frontend::InterruptSink interrupt;
    Result<run::RunPlan> planned =
        run::plan_run(options, {.folder = options.data_dir, .fallback = bundled_sample_folder()});
    if (!planned) {
        std::cerr << "lanterns: " << planned.error() << "\n";
        return base::kExitUsage;
    }
    run::RunSettings& settings = planned->settings;
    // The sample stands in only for what the data folder lacks, and says so.
    const SampleUse sample =
        plan_sample_use(settings.machine.current_directory, run::data_files_of(settings.programs),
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
        if (const Status inside = present::check_clip_start(options.media.clip, *refreshes);
            !inside) {
            std::cerr << "lanterns: " << inside.error() << "\n";
            return base::kExitUsage;
        }
    }
    const bool with_sound = planned->audible;
    Result<std::unique_ptr<Outputs>> opened_outputs = open_outputs(options, with_sound);
    if (!opened_outputs) {
        std::cerr << "lanterns: " << opened_outputs.error() << "\n";
        return base::kExitUsage;
    }
    Outputs& outputs = **opened_outputs;
    frontend::Recording* const recording = outputs.recording.get();

    auto opened = FrontEnds::open(
        options, options.whole_show ? "Lanterns" : "Lanterns: " + options.program, with_sound);
    if (!opened) {
        std::cerr << "lanterns: " << opened.error() << "\n";
        return base::kExitFailure;
    }
    const std::unique_ptr<FrontEnds> front_ends = std::move(*opened);
    // Said once the run can go ahead.
    if (!sample.note.empty()) std::cerr << "lanterns: " << sample.note << "\n";
    if (recording && frontend::Recording::shows_bar()) {
        if (!refreshes) refreshes = count();
        recording->set_run_refreshes(*refreshes);
    }

    run::RunWatchers watchers;
    if (recording) watchers.add_audio(recording->audio_sink());
    // What writes files keeps to the clip; the recorder keeps to it itself,
    // since its first frame shows the image on screen at the clip's start.
    std::vector<std::unique_ptr<present::ClippedSink>> clipped;
    const auto observe = [&](machine::LatchSink* sink) {
        if (options.media.clip.is_clip()) {
            clipped.push_back(std::make_unique<present::ClippedSink>(options.media.clip, *sink));
            sink = clipped.back().get();
        }
        watchers.add(run::Phase::observes, sink);
    };
    if (outputs.dump) observe(outputs.dump.get());
    if (outputs.digests_file) observe(&outputs.digests);
    if (recording) watchers.add(run::Phase::records, recording);
    watchers.add(run::Phase::observes, &interrupt);
    front_ends->watch(watchers);

    const run::RunOutcome outcome = run::play_plan(*planned, watchers);
    if (run::report_machine_fault(outcome)) return base::kExitFailure;
    if (const Status finished = finish_outputs(outputs); !finished) {
        std::cerr << "lanterns: " << finished.error() << "\n";
        return base::kExitFailure;
    }
    return front_ends->exit_code_after_run(outcome.exit_code);
}

}  // namespace lanterns::apps
