// The tune's notes in a readable text form, turned into a module's patterns.
//
// A score is lines of a keyword and its words; a "#" that begins a word
// starts a comment.
//
//   title NAME...                    the module's name
//   tempo BPM / speed TICKS          125 and 6 make a row a sixteenth note at 125 BPM
//   channel NAME INSTRUMENT [pan P] [volume V]
//                                    a channel, its instrument, its panning 0..255
//                                    and the volume 0..64 of its notes
//   group NAME CHANNEL...            a chord written for the group spreads over its channels
//   kit CHANNEL L=INSTRUMENT...      one-letter hits L on a drum channel
//   echo SOURCE TARGET ROWS VOLUME   TARGET plays SOURCE's notes ROWS rows later at
//                                    VOLUME/64 of their volume
//   block NAME ROWS ... end          a pattern; inside, lines "CHANNEL TOKENS..." (a
//                                    channel's lines join up and must fill ROWS exactly)
//   order NAME...                    the blocks in playing order (may repeat); each
//                                    order line is one section of the tune
//
// Tokens, each one row unless "*N" makes it N rows:
//   c4 c#4 eb4 ...   a note (octaves 0..7); "!V" sets its volume, "@NAME" its instrument
//   .                nothing new
//   -                release the note
//   [a3 c4 e4]       a chord, on a group: one note for each of its channels in turn
//   k s h ...        a hit of the channel's kit
//   ( ... )*N        the tokens inside, N times
//   |                a bar line, for the reader only
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "player/tune/module.h"

namespace lanterns::player::tune {

// A mistake in the score: says the line and what is wrong with it.
class ScoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the score into `module`: its name, tempo, speed, channels, patterns
// and order. `instruments` are the names of the module's instruments, in the
// module's order.
void read_score(const std::string& text, const std::vector<std::string>& instruments,
                Module& module);

}  // namespace lanterns::player::tune
