// The run's sound on its way to the page's audio output: each block of
// frames, as the machine's clock passes it, handed to the page's script.
#pragma once

#include <span>

#include "player/audio_sink.h"

namespace lanterns::web {

class PageAudio : public player::AudioSink {
  public:
    void on_audio(std::span<const float> stereo) override;
};

}  // namespace lanterns::web
