// The front ends that watch a run besides the frame dump: Ctrl+C, the
// screenshot at a set time and, unless headless, the window and its sound.
#pragma once

#include <memory>
#include <string>

#include "apps/play_options.h"
#include "frontend/audio_device.h"
#include "frontend/interrupt_sink.h"
#include "frontend/screenshot.h"
#include "frontend/window_sink.h"
#include "machine/result.h"
#include "run/run_builder.h"

namespace lanterns::apps {

class FrontEnds {
  public:
    // Opens what the options ask for, or says why the window could not open.
    // With a window and `with_sound`, the run's sound plays through the audio
    // device (a device that cannot open is noted and the show plays on).
    static Result<std::unique_ptr<FrontEnds>> open(const PlayOptions& options,
                                                   const std::string& title, bool with_sound);

    // Ctrl+C and the screenshot observe the run; the window paces it.
    void attach_to(run::RunBuilder& run);
    // The run's exit code after the front ends have had their say: 1 when the
    // screenshot could not be written (it said why), with a note when the run
    // ended before the screenshot's time.
    int exit_code_after_run(int exit_code) const;

  private:
    FrontEnds(const PlayOptions& options, const std::string& title, bool with_sound);

    frontend::InterruptSink interrupt_;
    std::unique_ptr<frontend::ScreenshotSink> screenshot_;
    std::unique_ptr<frontend::WindowSink> window_;
    std::unique_ptr<frontend::AudioDevice> audio_;
    std::string problem_;  // why the window could not open; empty when it did
};

}  // namespace lanterns::apps
