// Playing the stroke script: loading LANTERNS.04H, walking a pass of it and
// drawing each stroke into the canvas, handing over to the frame step at each
// marker. The format itself is in stroke_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/host.h"
#include "strokes/stroke_format.h"

namespace lanterns::strokes {

// The one read asks for 2 bytes more than the file holds, so a longer file
// returns too many and fails like a shorter one.
inline constexpr uint32_t kScriptReadRequestBytes = kScriptFileBytes + 2;
inline constexpr uint32_t kScriptBufferBytes = 324112;
// The canvas the strokes are drawn into; its first 64000 bytes are the frame
// that is blurred.
using Canvas = std::span<uint8_t, kCanvasBytes>;

// Draws one run into the canvas. A run goes on across row ends; a pixel that
// would fall before offset 0 or past offset 65535 is dropped, and since a run
// only moves away from its first pixel, every pixel after it is dropped too.
void draw_stroke(Canvas canvas, const StrokeRecord& record);

// Walks the items of `script` over the pass (walk_pass), drawing strokes and
// calling `frame_step` at each marker; returns where the walk stopped.
PassStop play_script_pass(std::span<const uint8_t> script, ScriptPass pass, Canvas canvas,
                          const std::function<void()>& frame_step);

using ScriptBuffer = std::span<uint8_t, kScriptBufferBytes>;

// Opens the script file, reads it into the start of `script_buffer` with the
// exact-size check and closes it; any fault takes the file failure path.
void load_script(common::Host& host, ScriptBuffer script_buffer);

}  // namespace lanterns::strokes
