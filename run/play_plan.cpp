/*
 * Builds a run from a plan, attaches the watchers, with sound sinks only for an audible plan, and
 * plays it.
 */
#include "run/play_plan.h"

#include <utility>

namespace lanterns::run {

RunOutcome play_plan(RunPlan& plan, const RunWatchers& watchers) {
    RunBuilder run(plan.settings, std::move(plan.song));
    // Without a sound sink, play() sets the song to timing only.
    if (plan.audible) {
        for (player::AudioSink* sink : watchers.audio) run.attach_audio(sink);
    }
    for (const auto& [phase, sink] : watchers.sinks) run.attach(phase, sink);
    return run.play();
}

}  // namespace lanterns::run
