// A plan played: the one place where a planned run (run_plan.h) becomes a
// built run and plays, for the runner, the page's show and the page's video
// alike. What differs between them is only who watches: which sinks see
// the latches, in which phases, and what takes the sound.
#pragma once

#include <utility>
#include <vector>

#include "machine/latched_image.h"
#include "player/audio_sink.h"
#include "run/run_builder.h"
#include "run/run_plan.h"

namespace lanterns::run {

// Who watches a run. Sinks see the latches in their phases (run_builder.h),
// in the order given within a phase; the audio sinks take the run's sound
// from its start, when the plan has sound to give.
struct RunWatchers {
    std::vector<std::pair<Phase, machine::LatchSink*>> sinks;
    std::vector<player::AudioSink*> audio;

    void add(Phase phase, machine::LatchSink* sink) { sinks.emplace_back(phase, sink); }
    void add_audio(player::AudioSink* sink) { audio.push_back(sink); }
};

// Builds the run `plan` describes, with `watchers` attached, and plays it
// once. The plan's song goes to the run's player (the plan keeps none).
RunOutcome play_plan(RunPlan& plan, const RunWatchers& watchers);

}  // namespace lanterns::run
