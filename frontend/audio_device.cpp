#include "frontend/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>

#include "machine/timing.h"

namespace lanterns::frontend {

namespace {

constexpr uint32_t kBytesPerFrame = 2 * sizeof(float);

extern "C" void say_nothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints each step of a failed open on standard error, eight
// lines on a machine without a sound card before our own one. When SDL has it
// loaded, its error handler is replaced by one that says nothing; SDL's own
// error, which we report, still tells what went wrong.
void quiet_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(say_nothing);
    }
    dlclose(alsa);
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(double show_speed, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound: ") + SDL_GetError();
        return nullptr;
    }
    quiet_alsa();  // loaded by now, when SDL uses it
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(std::lround(player::kSampleRateHz * show_speed));
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the hardware wants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        why = std::string("no sound: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<AudioDevice>(new AudioDevice(device, have.samples));
}

AudioDevice::AudioDevice(uint32_t device, uint32_t buffer_frames)
    : device_(device), buffer_frames_(buffer_frames) {}

AudioDevice::~AudioDevice() {
    // What is queued plays out, so the run's last sound is heard.
    if (started_) {
        for (int waited_ms = 0; SDL_GetQueuedAudioSize(device_) > 0 && waited_ms < 100;
             waited_ms += 5) {
            SDL_Delay(5);
        }
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::on_audio(std::span<const float> stereo) {
    if (started_ && SDL_GetQueuedAudioSize(device_) == 0) ++stalls_;
    SDL_QueueAudio(device_, stereo.data(), static_cast<uint32_t>(stereo.size_bytes()));
    if (!started_ &&
        SDL_GetQueuedAudioSize(device_) >= (kCushionFrames + buffer_frames_) * kBytesPerFrame) {
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
    }
}

double AudioDevice::latency_seconds() const {
    const double refresh_frames = static_cast<double>(machine::kTicksPerRefresh) *
                                  player::kSampleRateHz / machine::kDotClockHz;
    return (refresh_frames + kCushionFrames + buffer_frames_) / player::kSampleRateHz;
}

std::string AudioDevice::driver() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

}  // namespace lanterns::frontend
