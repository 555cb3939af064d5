/*
 * Sets up the screenshot, window and sound device that a run's options ask for, joins them to the
 * run, and settles its exit code afterwards. The calls go in that order: open() fills the members,
 * watch() hands out plain pointers to them, and exit_code_after_run() reads what they noted. What
 * was not opened stays null and is skipped later, and the object must outlive the run that uses
 * those pointers.
 */
#include "apps/front_ends.h"
#include "base/exit_codes.h"

#include <cmath>
#include <iostream>

#include "machine/timing.h"

namespace lanterns::apps {

Result<std::unique_ptr<FrontEnds>> FrontEnds::open(const run::PlayOptions& options,
                                                   const std::string& title, bool with_sound) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<FrontEnds> front_ends(new FrontEnds);
    if (options.screenshot_at_ticks) {
        // Made before the early return below, so that a headless or recorded run still takes its
        // screenshot.
        front_ends->screenshot_ = std::make_unique<frontend::ScreenshotSink>(
            *options.screenshot_at_ticks, ".", options.media.size, options.media.clip);
    }
    // A recording never waits for the wall clock, so it has no window.
    if (options.headless || options.record_path) return front_ends;
    Result<std::unique_ptr<frontend::WindowSink>> window =
        frontend::WindowSink::open({.title = title,
                                    .fullscreen = options.fullscreen,
                                    .pacing = options.pacing,
                                    .scaling = options.scaling,
                                    .screenshot_size = options.media.size,
                                    .sound = with_sound});
    if (!window) return Failure{window.error() + "; --headless plays without a window"};
    front_ends->window_ = std::move(*window);
    const Result<frontend::AudioDevice*>& sound = front_ends->window_->sound();
    // Missing sound does not fail the opening: audio_ stays null and the window is kept.
    if (sound) {
        front_ends->audio_ = *sound;
    } else {
        std::cerr << "lanterns: " << sound.error() << "; the show plays on without it\n";
    }
    return front_ends;
}

void FrontEnds::watch(run::RunWatchers& watchers) {
    if (audio_) watchers.add_audio(audio_);
    if (screenshot_) watchers.add(run::Phase::observes, screenshot_.get());
    if (window_) watchers.add(run::Phase::paces, window_.get());
}

// Sound trouble is only reported. Only an unwritten screenshot changes the code, and only from
// success, so a program's own failure code is kept.
int FrontEnds::exit_code_after_run(int exit_code) const {
    if (audio_ && audio_->stalls() > 0) {
        std::cerr << "lanterns: the sound ran dry " << audio_->stalls()
                  << (audio_->stalls() == 1 ? " time\n" : " times\n");
    }
    // The queue keeps it within two refreshes; a device it could not keep up
    // with is worth a word.
    if (audio_ && audio_->worst_lag_seconds() > 2 / machine::kRefreshHz) {
        std::cerr << "lanterns: the sound was up to "
                  << std::lround(audio_->worst_lag_seconds() * 1000)
                  << " ms away from the picture\n";
    }
    if (!screenshot_) return exit_code;
    if (!screenshot_->taken()) {
        std::cerr << "lanterns: --screenshot-at: the run ended before that time\n";
    } else if (!screenshot_->written() && exit_code == base::kExitSuccess) {
        return base::kExitFailure;
    }
    return exit_code;
}

}  // namespace lanterns::apps
