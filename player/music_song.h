// The song with music behind the player's counter.
//
// A player driven by its timer interrupt starts a song at its next interrupt:
// the music begins at the first 50 Hz timer tick after the start command, and
// the counter shows the ticks of the music begun since then, the first one
// included. A song at 125 BPM ticks exactly with the timer, so the counter
// then moves at the same instants as the silent song's and the pictures of
// the show do not change; a song at another tempo moves the counter at its
// own pace. A stop (command 0) fades a playing song out over 10 ms and
// rewinds it, so the closing screen's 0 and 3 start the tune again from the
// top, within 20 ms and without a click.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "files/input_file.h"
#include "player/music_source.h"
#include "player/song.h"
#include "player/sound_track.h"

namespace lanterns::player {

class MusicSong final : public Song {
  public:
    explicit MusicSong(std::unique_ptr<MusicSource> source)
        : source_(source.get()), sound_(std::move(source)) {}

    void rewind(uint64_t now_ticks) override { sound_.stop(now_ticks); }
    void play_tick(uint64_t now_ticks) override;
    uint32_t position(uint64_t now_ticks) override;

    // The sound of the run, for the front ends that play or record it.
    SoundTrack& sound() { return sound_; }

    // Mixing::timing_only when nothing plays or records the sound: the
    // counter, and so every picture, stay the same, and the run goes several
    // times faster. Set before the run starts.
    void set_mixing(Mixing mixing) { source_->set_mixing(mixing); }

  private:
    MusicSource* source_;  // owned by sound_
    SoundTrack sound_;
};

// Tracker modules with all their samples run to tens of megabytes; this is
// far beyond any, and still a read that memory holds.
inline const files::InputLimit kModuleFileLimit{256u << 20, "a module"};

// The bundled tune, or the module in `file`; one line naming the file and
// the reason when it cannot be read as a module.
Result<std::unique_ptr<MusicSong>> load_music_song(
    const std::optional<std::filesystem::path>& file);

}  // namespace lanterns::player
