// What the resident player plays, and what its counter follows.
//
// The player moves a song on by one step at each tick of its 50 Hz timer while
// it plays, and its counter shows the song's position. The song of today is
// silent and its position is the number of ticks it has played; a song with
// music takes its place behind the same interface, makes its sound in
// play_tick() and keeps the position, so the counter that the screens wait
// for follows the music.
#pragma once

#include <cstdint>

namespace lanterns::player {

class Song {
  public:
    virtual ~Song() = default;
    // Back to the beginning: position 0.
    virtual void rewind() = 0;
    // One tick of the 50 Hz timer while the song plays.
    virtual void play_tick() = 0;
    // What the player's counter shows.
    virtual uint32_t position() const = 0;
};

// No sound; the position counts the ticks played since the last rewind,
// wrapping at 2^32 like the counter's two words.
class SilentSong final : public Song {
  public:
    void rewind() override { ticks_played_ = 0; }
    void play_tick() override { ++ticks_played_; }
    uint32_t position() const override { return ticks_played_; }

  private:
    uint32_t ticks_played_ = 0;
};

}  // namespace lanterns::player
