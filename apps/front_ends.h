// The front ends that watch a run besides the frame dump and the signals: the
// screenshot at a set time and, unless headless, the window and its sound.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "frontend/screenshot.h"
#include "frontend/sound/audio_device.h"
#include "frontend/window/window_sink.h"
#include "run/play_options.h"
#include "run/play_plan.h"

namespace lanterns::apps {

class FrontEnds {
  public:
    // Opens what the options ask for, or says why the window could not open.
    // With a window and `with_sound`, the run's sound plays through the audio
    // device (a device that cannot open is noted and the show plays on).
    static Result<std::unique_ptr<FrontEnds>> open(const run::PlayOptions& options,
                                                   const std::string& title, bool with_sound);

    // The screenshot observes the run; the window paces it and its sound
    // device takes the run's sound.
    void watch(run::RunWatchers& watchers);
    // The run's exit code after the front ends have had their say: 1 when the
    // screenshot could not be written (it said why), with a note when the run
    // ended before the screenshot's time.
    int exit_code_after_run(int exit_code) const;

  private:
    FrontEnds() = default;

    std::unique_ptr<frontend::ScreenshotSink> screenshot_;
    std::unique_ptr<frontend::WindowSink> window_;
    frontend::AudioDevice* audio_ = nullptr;  // the window's, while it is open
};

}  // namespace lanterns::apps
