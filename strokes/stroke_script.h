// The stroke script LANTERNS.04H and the stroke rasteriser.
//
// The script is a packed sequence of items with no header: a frame marker is
// the 16-bit little-endian value FFFFh (2 bytes) and ends a frame; anything
// else starts an 8-byte stroke record, a horizontal run of pixels whose colour
// climbs by a whole step plus a fraction per pixel. The program walks two
// stretches of the file (the passes), drawing each stroke into the canvas and
// handing over to the frame step at each marker.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/host.h"

namespace lanterns::strokes {

inline constexpr char kScriptFileName[] = "LANTERNS.04H";
inline constexpr uint32_t kScriptFileBytes = 324104;
// The one read asks for 2 bytes more than the file holds, so a longer file
// returns too many and fails like a shorter one.
inline constexpr uint32_t kScriptReadRequestBytes = kScriptFileBytes + 2;
inline constexpr uint32_t kScriptBufferBytes = 324112;
// Rows of 320 bytes; the first 64000 are the frame that is blurred.
inline constexpr uint32_t kCanvasBytes = 65536;

inline constexpr uint16_t kFrameMarker = 0xFFFF;
inline constexpr uint32_t kMarkerBytes = 2;
inline constexpr uint32_t kRecordBytes = 8;

struct ScriptPass {
    uint32_t start_offset;
    uint32_t end_offset;
};
// The whole file but its last two bytes, then a stretch from its start again.
inline constexpr ScriptPass kFirstPass{0, 324102};
inline constexpr ScriptPass kSecondPass{986, 135220};

struct StrokeRecord {
    uint16_t offset = 0;  // canvas position of the first pixel, y * 320 + x
    uint8_t count = 0;    // pixels; 0 means 256
    uint8_t colour_step = 0;
    uint8_t fraction_add = 0;
    uint8_t fraction_limit = 0;
    uint8_t start_colour = 0;
    uint8_t direction = 0;  // 1 forward (rising offsets), anything else backward
};

using Canvas = std::span<uint8_t, kCanvasBytes>;

// Decodes the 8 bytes of a record.
StrokeRecord read_stroke_record(std::span<const uint8_t, kRecordBytes> bytes);

// Draws one run into the canvas. A run goes on across row ends; a pixel that
// would fall before offset 0 or past offset 65535 is dropped, and since a run
// only moves away from its first pixel, every pixel after it is dropped too.
void draw_stroke(Canvas canvas, const StrokeRecord& record);

// Walks the items of `script` from the pass's start offset, drawing strokes and
// calling `frame_step` at each marker. The pass ends once the position reaches
// or passes its end offset, or at an item that would run past the end of
// `script` (it is neither read nor drawn).
void play_script_pass(std::span<const uint8_t> script, ScriptPass pass, Canvas canvas,
                      const std::function<void()>& frame_step);

// Opens the script file, reads it into the start of `script_buffer` with the
// exact-size check and closes it; any fault takes the file failure path.
void load_script(common::Host& host, uint8_t* script_buffer);

}  // namespace lanterns::strokes
