// The stroke script file LANTERNS.04H as the data tools see it: exactly
// 324104 bytes of items packed without gaps, each a stroke record (8 bytes)
// or a frame marker (FFh FFh). The player walks two passes over it, bytes 0 to
// 324102 and bytes 986 to 135220, and stops a pass only where its position
// equals the pass's end.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::tools {

inline constexpr uint32_t kScriptFileBytes = 324104;
inline constexpr uint16_t kFrameMarker = 0xFFFF;
inline constexpr uint32_t kStrokeBytes = 8;
inline constexpr uint32_t kMarkerBytes = 2;
inline constexpr int kEndingFrames = 20;  // frame steps after the second pass

struct ScriptPass {
    uint32_t start;
    uint32_t end;
};
inline constexpr ScriptPass kPasses[2] = {{0, 324102}, {986, 135220}};

// The canvas is 65536 bytes of rows of 320; the blur reads rows 5..196,
// columns 65..249 of it, and nothing else of the canvas ever reaches the
// screen. Its results fill rows 5..194, columns 66..248: the effect window.
inline constexpr int kCanvasBytes = 65536;
inline constexpr int kCanvasWidth = 320;
struct CanvasRect {
    int first_row, last_row, first_column, last_column;
    bool contains(int row, int column) const {
        return row >= first_row && row <= last_row && column >= first_column &&
               column <= last_column;
    }
};
inline constexpr CanvasRect kBlurReach = {5, 196, 65, 249};
inline constexpr CanvasRect kEffectWindow = {5, 194, 66, 248};

struct StrokeRecord {
    uint16_t offset = 0;  // canvas position of the first pixel: row * 320 + column
    uint8_t count = 0;    // pixels; 0 means 256
    uint8_t colour_step = 0;
    uint8_t fraction_add = 0;
    uint8_t fraction_limit = 0;
    uint8_t start_colour = 0;
    uint8_t direction = 1;  // 1 forward (rising offsets), anything else backward

    int pixels() const { return count == 0 ? 256 : count; }
    bool forward() const { return direction == 1; }
    // Canvas offset of the last pixel; may lie outside 0..65535.
    int last_offset() const { return forward() ? offset + pixels() - 1 : offset - (pixels() - 1); }
};

void append_stroke(std::vector<uint8_t>& script, const StrokeRecord& stroke);
void append_frame_marker(std::vector<uint8_t>& script);
StrokeRecord read_stroke(const uint8_t* record);

}  // namespace lanterns::tools
