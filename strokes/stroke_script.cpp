#include "strokes/stroke_script.h"

#include <algorithm>

namespace lanterns::strokes {

void draw_stroke(Canvas canvas, const StrokeRecord& record) {
    const uint32_t pixels = record.pixels();
    const bool forward = record.forward();
    // The first pixel is always inside: the offset is at most 65535.
    const uint32_t room = forward ? kCanvasBytes - record.offset : record.offset + 1u;
    const uint32_t drawn = std::min(pixels, room);

    uint32_t position = record.offset;
    uint8_t colour = record.start_colour;
    uint8_t fraction = 0;  // starts afresh with every record
    for (uint32_t k = 0; k < drawn; ++k) {
        canvas[position] = colour;
        position = forward ? position + 1 : position - 1;
        colour = static_cast<uint8_t>(colour + record.colour_step);
        // An 8-bit fraction: a sum past 255 wraps, and that pixel gets no
        // extra colour.
        fraction = static_cast<uint8_t>(fraction + record.fraction_add);
        if (fraction >= record.fraction_limit) {
            fraction = static_cast<uint8_t>(fraction - record.fraction_limit);
            colour = static_cast<uint8_t>(colour + 1);
        }
    }
}

PassStop play_script_pass(std::span<const uint8_t> script, ScriptPass pass, Canvas canvas,
                          const std::function<void()>& frame_step) {
    return walk_pass(
        script, pass, [&](uint32_t) { frame_step(); },
        [&](uint32_t, const StrokeRecord& record) { draw_stroke(canvas, record); });
}

void load_script(common::Host& host, ScriptBuffer script_buffer) {
    const uint16_t handle = host.open_data_file(kScriptFileName);
    host.read_exact(handle, script_buffer.first<kScriptReadRequestBytes>(), kScriptFileBytes);
    host.close_data_file(handle);
}

}  // namespace lanterns::strokes
