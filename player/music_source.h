// A song from a tracker module, rendered tick by tick at 48 kHz stereo, and
// the count of the song's ticks that have passed.
//
// A tick of a song is the unit its tempo sets: at tempo T a tick lasts
// 2.5 / T seconds, floor(120000 / T) frames at 48 kHz (the module library
// drops the fraction), so a song at 125 BPM ticks at 50 Hz, every 960
// frames. The source renders a whole tick ahead: one frame first, so that
// the tick's row and effects have been read and its tempo is known, then the
// rest of it. The module library is therefore always asked for the same
// pieces whatever sizes the caller takes, and the output does not depend on
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "player/audio_sink.h"

namespace openmpt {
class module;
}

namespace lanterns::player {

// The module library could not read the bytes as a module.
class ModuleLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class MusicSource {
  public:
    // Throws ModuleLoadError when the bytes are not a module it can play.
    explicit MusicSource(std::vector<uint8_t> module_bytes);
    ~MusicSource();
    MusicSource(const MusicSource&) = delete;
    MusicSource& operator=(const MusicSource&) = delete;

    // The next frames of the song, interleaved left, right (an even count of
    // floats). A song that ends starts again from its restart position; one
    // that cannot go on renders silence and keeps ticking at its last tempo.
    void render(std::span<float> stereo);

    // Ticks of the song whose frames have all been rendered.
    uint64_t ticks_passed() const { return ticks_passed_; }

    // Back to the start, exactly as freshly loaded.
    void rewind();

    const std::string& title() const { return title_; }

    // Where the module library is in the song: the order entry and row of
    // the tick it rendered last (the source renders a tick ahead).
    struct Position {
        int order = 0;
        int row = 0;
    };
    Position position() const;

  private:
    void render_next_tick();

    std::vector<uint8_t> module_bytes_;
    std::unique_ptr<openmpt::module> module_;
    std::string title_;
    std::vector<float> tick_;  // the tick rendered ahead, interleaved; empty when used up
    size_t tick_read_floats_ = 0;
    uint32_t last_tempo_ = 125;
    uint64_t ticks_passed_ = 0;
};

// Frames of a tick at this tempo.
constexpr uint32_t frames_per_tick(uint32_t tempo_bpm) {
    return kSampleRateHz * 5 / (2 * (tempo_bpm == 0 ? 1 : tempo_bpm));
}

}  // namespace lanterns::player
