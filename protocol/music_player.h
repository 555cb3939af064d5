// The resident music player's protocol: what the player and the screens that
// command it agree on, so that each side depends on the protocol and not on
// the other's code.
//
//   Installation check: INT 2Fh with AX=5654h BX=5472h CX=6163h. A player
//   answers AX=0000h BX=3F17h CX=1343h, with ES:DI just past a far address
//   (offset word, segment word) of its control block.
//   Control block, in conventional memory: +289 far address of the command
//   entry, +293 counter low word, +295 counter high word.
//   Command entry: far call with the 16-bit code as its one argument, ES:SI on
//   the block; the entry removes the argument on return.
#pragma once

#include <cstdint>

namespace lanterns::protocol {

inline constexpr uint16_t kCheckAx = 0x5654, kCheckBx = 0x5472, kCheckCx = 0x6163;
inline constexpr uint16_t kAnswerAx = 0x0000, kAnswerBx = 0x3F17, kAnswerCx = 0x1343;
// The answer's ES:DI lies this far past the far address of the block.
inline constexpr uint16_t kBlockPointerBytes = 4;

// Fields of the control block, as byte offsets from its start.
inline constexpr uint16_t kBlockEntryField = 289;
inline constexpr uint16_t kBlockCounterLowField = 293;
inline constexpr uint16_t kBlockCounterHighField = 295;
// The block's bytes up to the end of its last field.
inline constexpr uint16_t kBlockUsedBytes = kBlockCounterHighField + 2;

// Command codes; a player ignores any other.
inline constexpr uint16_t kCommandStopAndRewind = 0;  // the song stops and goes back to its start
inline constexpr uint16_t kCommandUpdateCounter = 2;  // the song's position goes into the block
inline constexpr uint16_t kCommandStartPlaying = 3;   // play on from where the song stands

}  // namespace lanterns::protocol
