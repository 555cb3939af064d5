#include "strokes/stroke_script.h"

#include <algorithm>

namespace lanterns::strokes {

namespace {

uint16_t read_u16(std::span<const uint8_t> script, uint32_t position) {
    return static_cast<uint16_t>(script[position] | (script[position + 1] << 8));
}

}  // namespace

StrokeRecord read_stroke_record(std::span<const uint8_t, kRecordBytes> bytes) {
    return StrokeRecord{
        .offset = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)),
        .count = bytes[2],
        .colour_step = bytes[3],
        .fraction_add = bytes[4],
        .fraction_limit = bytes[5],
        .start_colour = bytes[6],
        .direction = bytes[7],
    };
}

void draw_stroke(Canvas canvas, const StrokeRecord& record) {
    const uint32_t pixels = record.count == 0 ? 256u : record.count;
    const bool forward = record.direction == 1;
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

void play_script_pass(std::span<const uint8_t> script, ScriptPass pass, Canvas canvas,
                      const std::function<void()>& frame_step) {
    const uint32_t script_bytes = static_cast<uint32_t>(script.size());
    uint32_t position = pass.start_offset;
    // A valid script meets the end offset exactly; ">=" also ends a walk that
    // steps over it, and each item's room is checked before it is read.
    while (position < pass.end_offset) {
        if (script_bytes - std::min(position, script_bytes) < kMarkerBytes) return;
        if (read_u16(script, position) == kFrameMarker) {
            position += kMarkerBytes;
            frame_step();
            continue;
        }
        if (script_bytes - position < kRecordBytes) return;
        draw_stroke(canvas, read_stroke_record(script.subspan(position).first<kRecordBytes>()));
        position += kRecordBytes;
    }
}

void load_script(common::Host& host, uint8_t* script_buffer) {
    const uint16_t handle = host.open_data_file(kScriptFileName);
    host.read_exact(handle, script_buffer, kScriptReadRequestBytes, kScriptFileBytes);
    host.close_data_file(handle);
}

}  // namespace lanterns::strokes
