#include "frontend/sound/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "machine/timing.h"

namespace lanterns::frontend {

namespace {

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

extern "C" void pull_frames(void* queue, Uint8* stream, int bytes) {
    static_cast<SoundQueue*>(queue)->pull(std::span<float>(
        reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float)));
}

Result<std::unique_ptr<AudioDevice>> AudioDevice::open(double show_speed) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Failure{std::string("no sound: ") + SDL_GetError()};
    quiet_alsa();  // loaded by now, when SDL uses it
    auto queue = std::make_unique<SoundQueue>();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(std::lround(player::kSampleRateHz * show_speed));
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = pull_frames;
    want.userdata = queue.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the hardware wants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        Failure failure{std::string("no sound: ") + SDL_GetError()};
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return failure;
    }
    // Silence until the queue holds its target.
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<AudioDevice>(
        new AudioDevice(std::move(queue), device, have.samples, have.freq));
}

AudioDevice::AudioDevice(std::unique_ptr<SoundQueue> queue, uint32_t device, uint32_t buffer_frames,
                         int rate_hz)
    : queue_(std::move(queue)), device_(device), buffer_frames_(buffer_frames), rate_hz_(rate_hz) {}

AudioDevice::~AudioDevice() {
    // What is queued plays out, then the device's own buffer; the queue is
    // held near a refresh and a cushion, so this is a few tens of ms.
    queue_->finish();
    for (int waited_ms = 0; queue_->report().queued_frames > 0 && waited_ms < 250; waited_ms += 5) {
        SDL_Delay(5);
    }
    SDL_Delay(static_cast<Uint32>(1000 * buffer_frames_ / std::max(rate_hz_, 1)) + 1);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::on_audio(std::span<const float> stereo) {
    queue_->push(stereo);
}

double AudioDevice::worst_lag_seconds() const {
    return queue_->report().worst_lag_frames / player::kSampleRateHz;
}

double AudioDevice::latency_seconds() const {
    return (static_cast<double>(SoundQueue::kTargetFrames) + buffer_frames_) /
           player::kSampleRateHz;
}

std::string AudioDevice::driver() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

}  // namespace lanterns::frontend
