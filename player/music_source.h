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
//
// A source can mix the song's sound or only keep its time. Keeping time, it
// plays the song as ever (tempo, speed, order, rows and so every tick fall on
// the same frames) with every channel muted in the module library, which then
// resamples nothing; what it hands out is silence. That is for a run whose
// sound nobody hears but whose counter still follows the song.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "player/audio_sink.h"

namespace openmpt {
class module_ext;
}

namespace lanterns::player {

// Whether the first bytes of a file (`first_bytes`, module_header_bytes() of
// them or the whole of a shorter file) may be a module the player plays: the
// module library's quick look at the headers it knows. Only reading the whole
// file says for sure.
bool may_be_module(std::span<const uint8_t> first_bytes, uint64_t file_bytes);
size_t module_header_bytes();

// Whether a source makes the song's sound or only follows its ticks.
enum class Mixing { mix, timing_only };

class MusicSource {
  public:
    // The song in `module_bytes`, or "NAME: not a module the player can
    // play (why)" when the module library cannot read them; `name` says
    // where the bytes came from.
    static Result<MusicSource> open(std::vector<uint8_t> module_bytes, const std::string& name);
    ~MusicSource();
    MusicSource(MusicSource&&) noexcept;
    MusicSource& operator=(MusicSource&&) noexcept;
    MusicSource(const MusicSource&) = delete;
    MusicSource& operator=(const MusicSource&) = delete;

    // The next frames of the song, interleaved left, right (an even count of
    // floats). A song that ends starts again from its restart position; one
    // that cannot go on renders silence and keeps ticking at its last tempo.
    void render(std::span<float> stereo);

    // Ticks of the song whose frames have all been rendered.
    uint64_t ticks_passed() const { return ticks_passed_; }

    // Back to the start, exactly as freshly loaded; the mixing setting stays.
    void rewind();

    // Mixing on or off from the next tick on; the ticks fall as they would
    // have either way. Notes that sounded while mixing was off are heard
    // again only when they are struck again, so a run sets this before its
    // song starts.
    void set_mixing(Mixing mixing);

    const std::string& title() const { return title_; }

    // Where the module library is in the song: the order entry and row of
    // the tick it rendered last (the source renders a tick ahead).
    struct Position {
        int order = 0;
        int row = 0;
    };
    Position position() const;

  private:
    MusicSource(std::vector<uint8_t> module_bytes, std::unique_ptr<openmpt::module_ext> module);
    void render_next_tick();
    size_t read_frames(size_t count, float* stereo);
    void apply_mixing();

    std::vector<uint8_t> module_bytes_;
    std::unique_ptr<openmpt::module_ext> module_;
    Mixing mixing_ = Mixing::mix;
    std::vector<float> unheard_;  // where a timing-only read puts its (silent) frames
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
