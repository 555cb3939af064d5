// The window front end: the show in a resizable SDL window, in real time.
//
// Two threads meet here. The machine's thread hands over each latched image
// and then sleeps until the wall clock has caught up with the virtual clock.
// The window's own thread owns SDL: it starts and stops it, opens and closes
// the audio device, waits for events or a new image, draws the newest image
// it has and presents it with vsync, so at each display refresh the screen
// shows the newest latched image. Keys and the closing of the window travel
// back to the machine at its next latch.
//
// Where a platform wants SDL on the process's main thread (macOS), the roles
// swap without touching either side's code: the window's loop
// (run_window_display) runs on the main thread, and the machine's run is
// started on a thread of its own; the mailbox between them stays as it is.
//
// Pacing::show_clock (the default) keeps the show's 70.086 Hz: durations and
// the music's timing are as they were, and on a 60 Hz display about one image
// in seven is never seen. Pacing::display_refresh runs the show's clock at the
// display's refresh instead: each latched image is presented once, and the
// show runs as much slower or faster as the rates differ.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "base/result.h"
#include "frontend/sound/audio_device.h"
#include "frontend/window/wall_clock_pacer.h"
#include "frontend/window/window_settings.h"
#include "machine/latched_image.h"

namespace lanterns::frontend {

struct WindowMailbox;

class WindowSink : public machine::LatchSink {
  public:
    // Opens the window, or says in one line why it could not.
    static Result<std::unique_ptr<WindowSink>> open(WindowSettings settings);
    ~WindowSink() override;
    WindowSink(const WindowSink&) = delete;
    WindowSink& operator=(const WindowSink&) = delete;

    // The audio device that plays the sound, when the settings asked for it
    // (owned by the window's thread, open while this is); null when they did
    // not; one line saying why when there is none.
    const Result<AudioDevice*>& sound() const { return sound_; }
    // How fast the show's clock runs against the wall clock: 1 with the
    // show's own pacing, the display's refresh over 70.086 Hz with the
    // display's.
    double show_speed() const;

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

  private:
    explicit WindowSink(WindowSettings settings);

    // Sends the image across when the window should see it; its sequence
    // number, or 0 when the window already shows the same picture.
    uint64_t hand_over(const machine::LatchedImage& image, machine::InputPort& input);

    WindowSettings settings_;
    std::unique_ptr<WindowMailbox> mailbox_;
    std::thread display_thread_;
    Result<AudioDevice*> sound_ = nullptr;
    std::unique_ptr<WallClockPacer> pacer_;
    std::unique_ptr<machine::LatchedImage> last_handed_;
    uint64_t handed_sequence_ = 0;
};

}  // namespace lanterns::frontend
