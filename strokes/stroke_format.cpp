/*
 * Turns stroke records and frame markers into script bytes and back, byte by byte, so the host's
 * byte order plays no part. The decoder and encoder must keep the same field order.
 */
#include "strokes/stroke_format.h"

namespace lanterns::strokes {

StrokeRecord decode_record(std::span<const uint8_t, kRecordBytes> bytes) {
    // The offset's low byte comes first: 40h, 01h give 0140h = 320, the start of row 1.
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

std::array<uint8_t, kRecordBytes> encode_record(const StrokeRecord& record) {
    return {static_cast<uint8_t>(record.offset & 0xFF),
            static_cast<uint8_t>(record.offset >> 8),
            record.count,
            record.colour_step,
            record.fraction_add,
            record.fraction_limit,
            record.start_colour,
            record.direction};
}

void append_record(std::vector<uint8_t>& script, const StrokeRecord& record) {
    // An offset of FFFFh would read back as a frame marker in walk_pass.
    const std::array<uint8_t, kRecordBytes> bytes = encode_record(record);
    script.insert(script.end(), bytes.begin(), bytes.end());
}

void append_frame_marker(std::vector<uint8_t>& script) {
    script.push_back(kFrameMarker & 0xFF);
    script.push_back(kFrameMarker >> 8);
}

}  // namespace lanterns::strokes
