// The front ends that watch a run besides the frame dump and the signals: the
// screenshot at a set time and, unless headless, the window and its sound.
#pragma once

#include <memory>
#include <string>

#include "apps/play_options.h"
#include "frontend/audio_device.h"
#include "frontend/screenshot.h"
#include "frontend/window_sink.h"
#include "machine/machine.h"
#include "player/sound_track.h"

namespace lanterns::apps {

class FrontEnds {
  public:
    // Opens what the options ask for; problem() says why the window could not.
    // With a window, `sound` (null: none) plays through the audio device.
    FrontEnds(const PlayOptions& options, const std::string& title, player::SoundTrack* sound);

    const std::string& problem() const { return problem_; }
    void attach_to(machine::Machine& machine);
    // Whether the sound is played: the sound track must then be the
    // machine's first sink, so that it has caught up before the window waits.
    bool plays_sound() const { return audio_ != nullptr; }
    // The run's exit code after the front ends have had their say: 1 when the
    // screenshot could not be written (it said why), with a note when the run
    // ended before the screenshot's time.
    int exit_code_after_run(int exit_code) const;

  private:
    std::unique_ptr<frontend::ScreenshotSink> screenshot_;
    std::unique_ptr<frontend::WindowSink> window_;
    frontend::AudioDevice* audio_ = nullptr;  // the window's, while it is open
    std::string problem_;
};

}  // namespace lanterns::apps
