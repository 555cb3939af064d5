// The resident music player: loaded before the show, outside it, and reached
// only through its protocol (protocol/music_player.h).
//
//   INT 2Fh: the installation check is answered; any other call is left to
//   the next handler.
//   Control block: the protocol's fields; the rest of it is zero.
//   Command entry: each call takes the machine's far-call time (2000 ticks).
//
// Commands:
//   0  stop and rewind: the song stops and goes back to its start, whether it
//      was playing or not. The counter in the block is left as it is.
//   3  start playing from where the song stands; a song that is already
//      playing carries on undisturbed (it does not restart).
//   2  bring the counter up to date: the song's position goes into the block.
//   Any other code is ignored.
// While the song plays, every tick of the player's 50 Hz timer (at j x 503500
// ticks from the machine's start) moves it on; the counter in the block
// changes only when command 2 asks for it. With music (music_song.h) the
// counter shows the ticks of the music, which at 125 BPM come with the timer.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/machine.h"
#include "player/song.h"

namespace lanterns::player {

class ResidentPlayer {
  public:
    explicit ResidentPlayer(std::unique_ptr<Song> song = std::make_unique<SilentSong>());

    // Makes the player resident in `machine`: its image in conventional
    // memory, its INT 2Fh handler, its command entry and its timer. A player
    // is installed once; the machine keeps it alive from then on.
    void install(machine::Machine& machine);

    bool playing() const;
    const Song& song() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace lanterns::player
