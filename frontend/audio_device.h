// The run's sound through SDL's audio device, for the window.
//
// The machine hands over the frames of each refresh as it runs through that
// refresh, in one burst of 684 or 685 frames, while the wall clock stands at
// the refresh's start; the device plays them on at an even rate. So that the
// device never runs dry between two bursts, it starts only when a cushion of
// frames (kCushionFrames, 10 ms) is queued on top of its own buffer of
// kDeviceBufferFrames (10 ms, a whole number of milliseconds, which SDL's
// timed drivers keep exactly). The window shows a latched image as soon as
// the machine has reached it, one refresh before its time, so the sound of a
// latch's instant is heard about 34 ms after its picture appears: the
// refresh, the cushion and the device buffer (latency_seconds()).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "player/audio_sink.h"

namespace lanterns::frontend {

class AudioDevice : public player::AudioSink {
  public:
    static constexpr uint32_t kDeviceBufferFrames = 480;  // 10 ms, a whole number of milliseconds
    static constexpr uint32_t kCushionFrames = 480;

    // Opens the default output for 48 kHz stereo; null, with `why` set, when
    // there is none (the window then plays without sound). `show_speed` is
    // how fast the window runs the show's clock against the wall clock: 1
    // when it keeps the show's 70.086 Hz; when it runs the show at the
    // display's refresh instead, the sound is played that much slower or
    // faster too (and its pitch follows, as a tape's would), so that it
    // stays with the picture.
    static std::unique_ptr<AudioDevice> open(double show_speed, std::string& why);
    ~AudioDevice() override;

    void on_audio(std::span<const float> stereo) override;

    // Bursts that found the queue empty after playing had begun: moments the
    // sound stalled.
    uint64_t stalls() const { return stalls_; }
    // From handing a latch's sound over to hearing it: the refresh it covers,
    // the cushion and the device's buffer.
    double latency_seconds() const;
    // The name of the driver SDL chose.
    std::string driver() const;

  private:
    explicit AudioDevice(uint32_t device, uint32_t buffer_frames);

    uint32_t device_;
    uint32_t buffer_frames_;
    bool started_ = false;
    uint64_t stalls_ = 0;
};

}  // namespace lanterns::frontend
