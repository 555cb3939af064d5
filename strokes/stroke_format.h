// The stroke script LANTERNS.04H as a format: its constants, the 8-byte
// stroke record and the walk over the items of a pass. The program plays the
// script through this walk and `lanterns script check` inspects it through the
// same walk, so the two cannot disagree on where an item starts or a pass ends.
//
// The script is a packed sequence of items with no header: a frame marker is
// the 16-bit little-endian value FFFFh (2 bytes) and ends a frame; anything
// else starts an 8-byte stroke record, a horizontal run of pixels whose colour
// climbs by a whole step plus a fraction per pixel. Two stretches of the file
// (the passes) are played.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lanterns::strokes {

inline constexpr char kScriptFileName[] = "LANTERNS.04H";
inline constexpr uint32_t kScriptFileBytes = 324104;

inline constexpr uint16_t kFrameMarker = 0xFFFF;
inline constexpr uint32_t kMarkerBytes = 2;
inline constexpr uint32_t kRecordBytes = 8;

// A record's offset is a position in a canvas of 65536 bytes, rows of 320.
inline constexpr uint32_t kCanvasBytes = 65536;
inline constexpr uint32_t kCanvasRowBytes = 320;

struct ScriptPass {
    uint32_t start_offset;
    uint32_t end_offset;
};
// The whole file but its last two bytes, then a stretch from its start again.
inline constexpr ScriptPass kFirstPass{0, 324102};
inline constexpr ScriptPass kSecondPass{986, 135220};
inline constexpr std::array<ScriptPass, 2> kPasses = {kFirstPass, kSecondPass};

struct StrokeRecord {
    uint16_t offset = 0;  // canvas position of the first pixel, row * 320 + column
    uint8_t count = 0;    // pixels; 0 means 256
    uint8_t colour_step = 0;
    uint8_t fraction_add = 0;
    uint8_t fraction_limit = 0;
    uint8_t start_colour = 0;
    uint8_t direction = 1;  // 1 forward (rising offsets), anything else backward

    uint32_t pixels() const { return count == 0 ? 256u : count; }
    bool forward() const { return direction == 1; }
    // Canvas offset of the last pixel; may lie outside 0..65535.
    int32_t last_offset() const {
        const auto span = static_cast<int32_t>(pixels()) - 1;
        return forward() ? offset + span : offset - span;
    }
};

StrokeRecord decode_record(std::span<const uint8_t, kRecordBytes> bytes);
std::array<uint8_t, kRecordBytes> encode_record(const StrokeRecord& record);
void append_record(std::vector<uint8_t>& script, const StrokeRecord& record);
void append_frame_marker(std::vector<uint8_t>& script);

// Why a walk stopped.
enum class PassEnding {
    met_end,  // the position equals the end offset, as in every valid script
    overran,  // the position is past the end offset: the last item reaches past
              // it, or the pass started past it
    ran_out,  // the next item does not fit in the data before the end is reached
};

struct PassStop {
    uint32_t position = 0;  // where the walk stopped
    PassEnding ending = PassEnding::met_end;

    bool operator==(const PassStop&) const = default;
};

// Walks the items of `script` from the pass's start offset, calling
// `on_marker(position)` at each frame marker and `on_stroke(position, record)`
// at each stroke record, in file order.
//
// The pass ends once the position reaches or passes its end offset. A valid
// script meets the end exactly; reaching past it ends the walk all the same,
// so a pass always ends. The walk also ends at an item that would run past the
// end of `script`: it is neither read nor visited.
template <typename OnMarker, typename OnStroke>
PassStop walk_pass(std::span<const uint8_t> script, ScriptPass pass, OnMarker&& on_marker,
                   OnStroke&& on_stroke) {
    const size_t script_bytes = script.size();
    // Bytes of the script from `at` on, 0 past its end; never overflows.
    const auto room = [script_bytes](uint32_t at) {
        return script_bytes - std::min<size_t>(at, script_bytes);
    };
    uint32_t position = pass.start_offset;
    while (position < pass.end_offset) {
        if (room(position) < kMarkerBytes) return {position, PassEnding::ran_out};
        if ((script[position] | (script[position + 1] << 8)) == kFrameMarker) {
            on_marker(position);
            position += kMarkerBytes;
            continue;
        }
        if (room(position) < kRecordBytes) return {position, PassEnding::ran_out};
        on_stroke(position, decode_record(script.subspan(position).first<kRecordBytes>()));
        position += kRecordBytes;
    }
    return {position, position == pass.end_offset ? PassEnding::met_end : PassEnding::overran};
}

}  // namespace lanterns::strokes
