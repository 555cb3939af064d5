// What the resident player plays, and what its counter follows.
//
// The player moves a song on at each tick of its 50 Hz timer while it plays,
// and its counter shows the song's position. The silent song's position is
// the number of timer ticks it has played; the music song (music_song.h)
// starts its music at the first timer tick after the start command, makes
// its sound along the machine's clock and shows the ticks of the music, so
// the counter that the screens wait for follows the music. Each call gets
// the machine's time, in dot-clock ticks.
#pragma once

#include <cstdint>

namespace lanterns::player {

class Song {
  public:
    virtual ~Song() = default;
    // Back to the beginning: position 0.
    virtual void rewind(uint64_t now_ticks) = 0;
    // One tick of the 50 Hz timer while the song plays.
    virtual void play_tick(uint64_t now_ticks) = 0;
    // What the player's counter shows at this instant.
    virtual uint32_t position(uint64_t now_ticks) = 0;
};

// No sound; the position counts the ticks played since the last rewind,
// wrapping at 2^32 like the counter's two words.
class SilentSong final : public Song {
  public:
    void rewind(uint64_t) override { ticks_played_ = 0; }
    void play_tick(uint64_t) override { ++ticks_played_; }
    uint32_t position(uint64_t) override { return ticks_played_; }

  private:
    uint32_t ticks_played_ = 0;
};

}  // namespace lanterns::player
