// The run's sound through SDL's audio device, for the window.
//
// The machine hands over the frames of each refresh as it runs through that
// refresh, in one burst of 684 or 685 frames, while the wall clock stands at
// the refresh's start; the device takes them through a SoundQueue, which
// keeps them in step with the picture whatever the device's own pace
// (sound_queue.h), from SDL's audio thread. The device is opened and closed
// on the thread that owns SDL (the window's); the machine's thread only puts
// frames into the queue and makes no SDL call.
//
// The window shows a latched image as soon as the machine has reached it, one
// refresh before its time, so the sound of a latch's instant is heard about
// 44 ms after its picture appears: the queue's target (a refresh and two
// cushions) and the device buffer (latency_seconds()).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "frontend/sound/sound_queue.h"
#include "player/audio_sink.h"

namespace lanterns::frontend {

class AudioDevice : public player::AudioSink {
  public:
    static constexpr uint32_t kDeviceBufferFrames = 480;  // 10 ms, a whole number of milliseconds

    // Opens the default output for 48 kHz stereo and starts it; one line
    // saying why when there is none (the window then plays without sound).
    // `show_speed` is how fast the window runs the show's clock against the
    // wall clock: 1 when it keeps the show's 70.086 Hz; when it runs the show
    // at the display's refresh instead, the sound is played that much slower
    // or faster too (and its pitch follows, as a tape's would), so that it
    // stays with the picture.
    static Result<std::unique_ptr<AudioDevice>> open(double show_speed);
    // Lets what is queued play out, so that the run's last sound is heard.
    ~AudioDevice() override;

    void on_audio(std::span<const float> stereo) override;

    // Blocks of the device that found the queue short after playing had
    // begun: moments the sound stalled.
    uint64_t stalls() const { return queue_->report().stalls; }
    // How far the sound was, at worst, from where it should be against the
    // picture, in seconds either way.
    double worst_lag_seconds() const;
    SoundQueue::Report report() const { return queue_->report(); }
    // From handing a latch's sound over to hearing it: the refresh it covers,
    // the cushion and the device's buffer.
    double latency_seconds() const;
    // The name of the driver SDL chose.
    std::string driver() const;

  private:
    AudioDevice(std::unique_ptr<SoundQueue> queue, uint32_t device, uint32_t buffer_frames,
                int rate_hz);

    std::unique_ptr<SoundQueue> queue_;  // where SDL's thread reads, so never moved
    uint32_t device_;
    uint32_t buffer_frames_;
    int rate_hz_;
};

}  // namespace lanterns::frontend
