// The glow line plotter of the wireframe scenes.
//
// A glow line adds 3 to every pixel it walks over, so the scene frame buffer
// keeps a glowing history of everywhere the lines have been, and remembers
// each pixel it touched in the plot record list. The frame show paints the
// recorded pixels in one flat line colour, copies the buffer to the screen and
// then puts the accumulated values back: the current lines stand out while
// the buffer keeps the history. The erase line is the same walk writing 0.
#pragma once

#include <cstdint>
#include <span>

#include "common/host.h"
#include "vectors/next_section.h"

namespace lanterns::vectors {

inline constexpr uint32_t kPlotRecordBlockBytes = 30000;

// One touched pixel: its offset in the frame and its value right after the
// glow line changed it.
struct PlotRecord {
    uint32_t offset;
    uint8_t value;
};
inline constexpr uint32_t kPlotRecordBytes = 8;
static_assert(sizeof(PlotRecord) == kPlotRecordBytes);
inline constexpr uint32_t kPlotRecordCapacity = kPlotRecordBlockBytes / kPlotRecordBytes;  // 3750

// The integer line walk shared by the glow and the erase line: from (x1, y1)
// to (x2, y2), both drawn, on 16-bit unsigned working values. The pixels
// chosen depend on the direction of the walk. `visit` gets each frame offset.
template <typename Visit>
void walk_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, Visit&& visit) {
    const auto dx = static_cast<uint16_t>(x2 > x1 ? x2 - x1 : x1 - x2);
    const auto dy = static_cast<uint16_t>(y2 > y1 ? y2 - y1 : y1 - y2);
    // Steps of +1, 0 or -1, the last as 65535 that wraps the coordinate.
    const uint16_t sx = x2 > x1 ? 1 : (x2 < x1 ? 0xFFFF : 0);
    const uint16_t sy = y2 > y1 ? 1 : (y2 < y1 ? 0xFFFF : 0);
    uint16_t x = x1;
    uint16_t y = y1;
    auto offset = [&] { return static_cast<uint32_t>(y) * 320u + x; };
    if (dx > dy) {
        auto error = static_cast<uint16_t>(dx / 2);
        for (uint16_t left = dx; left > 0; --left) {
            visit(offset());
            x = static_cast<uint16_t>(x + sx);
            error = static_cast<uint16_t>(error + dy);
            if (error >= dx) {
                error = static_cast<uint16_t>(error - dx);
                y = static_cast<uint16_t>(y + sy);
            }
        }
    } else if (dy > dx) {
        auto error = static_cast<uint16_t>(dy / 2);
        for (uint16_t left = dy; left > 0; --left) {
            visit(offset());
            y = static_cast<uint16_t>(y + sy);
            error = static_cast<uint16_t>(error + dx);
            if (error >= dy) {
                error = static_cast<uint16_t>(error - dy);
                x = static_cast<uint16_t>(x + sx);
            }
        }
    } else {
        for (uint16_t left = dx; left > 0; --left) {
            visit(offset());
            x = static_cast<uint16_t>(x + sx);
            y = static_cast<uint16_t>(y + sy);
        }
    }
    visit(offset());  // the last pixel, exactly (x2, y2)
}

// Glow lines into one frame buffer, with their plot records.
class GlowPlotter {
  public:
    // `frame` is the scene frame's whole block; `record_block` holds the
    // records: room for block bytes / 8 of them.
    GlowPlotter(std::span<uint8_t> frame, uint8_t* record_block, uint32_t record_block_bytes);

    // Empties the plot record list, as each scene frame starts.
    void clear_records() { record_count_ = 0; }
    // Adds 3 (modulo 256) to each pixel of the walk and records it. Should a
    // frame ever need more records than the list holds, the pixels beyond
    // still glow but are neither painted nor restored.
    void glow_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
    // Writes 0 along the walk; records nothing.
    void erase_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

    // Every recorded pixel := colour, in list order.
    void paint(uint8_t colour);
    // Every recorded pixel := its record's value, in list order, so where a
    // pixel has several records the last one, carrying every addition, stays.
    void restore();

    std::span<const PlotRecord> records() const { return {records_, record_count_}; }
    uint8_t* frame() { return frame_.data(); }

  private:
    // The pixel at `offset`, which the vertex tables keep inside the block.
    uint8_t& pixel(uint32_t offset);

    std::span<uint8_t> frame_;
    PlotRecord* records_;
    uint32_t capacity_;
    uint32_t record_count_ = 0;
};

// The line colour of the current lines: it rises from 1 to 64, falls to 0,
// holds at 0 for 111 steps and rises again; 239 steps a cycle.
class ColourCycle {
  public:
    void reset() { *this = ColourCycle{}; }
    void step();
    uint8_t line_colour() const { return line_colour_; }

  private:
    uint8_t line_colour_ = 1;
    bool rising_ = true;
    uint8_t hold_count_ = 0;
};

// Shows the frame with its current lines in the line colour, steps the colour
// cycle three times, and puts the recorded values back after the pause. A key
// pending at the poll leaves at once, the frame shown but not restored.
Next frame_show(common::Host& host, GlowPlotter& plotter, ColourCycle& cycle);

}  // namespace lanterns::vectors
