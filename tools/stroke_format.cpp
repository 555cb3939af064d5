/*
 * Packs stroke records and frame markers onto the end of a byte vector and unpacks single records.
 */
#include "tools/stroke_format.h"

namespace lanterns::tools {

void append_stroke(std::vector<uint8_t>& script, const StrokeRecord& stroke) {
    // The offset goes low byte first: 1000 (03E8h) is stored as E8h 03h.
    script.insert(script.end(), {static_cast<uint8_t>(stroke.offset & 0xFF),
                                 static_cast<uint8_t>(stroke.offset >> 8), stroke.count,
                                 stroke.colour_step, stroke.fraction_add, stroke.fraction_limit,
                                 stroke.start_colour, stroke.direction});
}

void append_frame_marker(std::vector<uint8_t>& script) {
    // A record with offset 65535 would begin with these same two bytes.
    script.insert(script.end(), {0xFF, 0xFF});
}

// Needs eight readable bytes at `record`; checks nothing.
StrokeRecord read_stroke(const uint8_t* record) {
    return StrokeRecord{static_cast<uint16_t>(record[0] | (record[1] << 8)),
                        record[2],
                        record[3],
                        record[4],
                        record[5],
                        record[6],
                        record[7]};
}

}  // namespace lanterns::tools
