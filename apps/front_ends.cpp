/*
 * Opens the screenshot and the window with its sound, hooks them to a run, and reports on them
 * afterwards. The order is open, attach_to, the run itself, then exit_code_after_run. The run is
 * given plain pointers to objects held here, so this object has to outlive the run.
 */
#include "apps/front_ends.h"

#include <cmath>
#include <iostream>

#include "machine/timing.h"

namespace lanterns::apps {

FrontEnds::FrontEnds(const PlayOptions& options, const std::string& title, bool with_sound) {
    // Set up before the headless return below, so a run without a window can still take its
    // screenshot.
    if (options.screenshot_at_ticks) {
        screenshot_ = std::make_unique<frontend::ScreenshotSink>(
            *options.screenshot_at_ticks, ".", options.media.size, options.media.clip);
    }
    // A recording never waits for the wall clock, so it has no window.
    if (options.headless || options.record_path) return;
    frontend::WindowSettings settings;
    settings.title = title;
    settings.fullscreen = options.fullscreen;
    settings.pacing = options.pacing;
    settings.scaling = options.scaling;
    settings.sound = with_sound;
    settings.screenshot_size = options.media.size;
    window_ = std::make_unique<frontend::WindowSink>(settings);
    if (!window_->failure().empty()) {
        // A constructor has no return value, so the reason is left in problem_ for open() to turn
        // into a Failure.
        problem_ = window_->failure() + "; --headless plays without a window";
        return;
    }
    if (!with_sound) return;
    audio_ = window_->sound();
    if (!audio_) {
        // Missing sound is only a warning: audio_ stays null, and the later steps test it before
        // use.
        std::cerr << "lanterns: " << window_->sound_failure() << "; the show plays on without it\n";
    }
}

Result<std::unique_ptr<FrontEnds>> FrontEnds::open(const PlayOptions& options,
                                                   const std::string& title, bool with_sound) {
    std::unique_ptr<FrontEnds> front_ends(new FrontEnds(options, title, with_sound));
    if (!front_ends->problem_.empty()) return Failure{front_ends->problem_};
    return front_ends;
}

void FrontEnds::attach_to(run::RunBuilder& run) {
    // Each front end is attached only if it exists; a headless run without a screenshot attaches
    // nothing here.
    if (audio_) run.attach_audio(audio_);
    if (screenshot_) run.attach(run::Phase::observes, screenshot_.get());
    if (window_) run.attach(run::Phase::paces, window_.get());
}

// The notes about sound go to standard error and leave the exit code alone.
int FrontEnds::exit_code_after_run(int exit_code) const {
    if (audio_ && audio_->stalls() > 0) {
        std::cerr << "lanterns: the sound ran dry " << audio_->stalls()
                  << (audio_->stalls() == 1 ? " time\n" : " times\n");
    }
    // The queue keeps it within two refreshes; a device it could not keep up
    // with is worth a word.
    if (audio_ && audio_->worst_lag_seconds() > 2 / machine::kRefreshHz) {
        // The limit is in seconds: at the 70.086 refreshes a second of the usage text, two
        // refreshes are about 28.5 ms. The note itself is in whole milliseconds, so 0.0312 s
        // prints as 31.
        std::cerr << "lanterns: the sound was up to "
                  << std::lround(audio_->worst_lag_seconds() * 1000)
                  << " ms away from the picture\n";
    }
    if (!screenshot_) return exit_code;
    if (!screenshot_->taken()) {
        std::cerr << "lanterns: --screenshot-at: the run ended before that time\n";
    } else if (!screenshot_->failure() && exit_code == 0) {
        return 1;
    }
    return exit_code;
}

}  // namespace lanterns::apps
