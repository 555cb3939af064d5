/*
 * Draws lines by adding to frame pixels and logging each result, so a frame can be shown with its
 * current lines in one flat colour and then get its glow back. The glow calls of a frame append to
 * one shared list, which paint and restore both replay. The list must be cleared before the next
 * frame's lines.
 */
#include "vectors/glow_lines.h"

#include <new>

#include "base/invariant.h"
#include "common/frame.h"

namespace lanterns::vectors {

namespace {

constexpr uint32_t kFrameShowPauseCounts = 32767;

}  // namespace

// The caller keeps ownership of the block, which must be aligned for PlotRecord and outlive the
// plotter; 30000 bytes give 3750 records.
GlowPlotter::GlowPlotter(std::span<uint8_t> frame, uint8_t* record_block,
                         uint32_t record_block_bytes)
    : frame_(frame),
      // The records live in the block the program allocated for them.
      records_(new (record_block) PlotRecord[record_block_bytes / kPlotRecordBytes]{}),
      capacity_(record_block_bytes / kPlotRecordBytes) {}

uint8_t& GlowPlotter::pixel(uint32_t offset) {
    LANTERNS_ASSERT(offset < frame_.size());
    return frame_[offset];
}

void GlowPlotter::glow_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    walk_line(x1, y1, x2, y2, [this](uint32_t offset) {
        uint8_t& at = pixel(offset);
        const auto value = static_cast<uint8_t>(at + 3);
        at = value;
        if (record_count_ < capacity_) records_[record_count_++] = PlotRecord{offset, value};
    });
}

// Existing records stay, so a later restore writes glow back over zeros laid on recorded pixels.
void GlowPlotter::erase_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    walk_line(x1, y1, x2, y2, [this](uint32_t offset) { pixel(offset) = 0; });
}

void GlowPlotter::paint(uint8_t colour) {
    for (const PlotRecord& record : records()) pixel(record.offset) = colour;
}

void GlowPlotter::restore() {
    for (const PlotRecord& record : records()) pixel(record.offset) = record.value;
}

void ColourCycle::step() {
    if (hold_count_ != 0) {
        --hold_count_;
    } else if (rising_) {
        if (++line_colour_ == 64) rising_ = false;
    } else if (--line_colour_ == 0) {
        // From 1, 63 steps reach 64, 64 more reach 0, 111 hold, and one returns to 1.
        hold_count_ = 111;
        rising_ = true;
    }
}

Next frame_show(common::Host& host, GlowPlotter& plotter, ColourCycle& cycle) {
    // Read before stepping, so the first frame after a reset shows 1 and the next 4.
    const uint8_t paint_colour = cycle.line_colour();
    for (int i = 0; i < 3; ++i) cycle.step();
    plotter.paint(paint_colour);
    common::show_whole_frame(host.machine(), common::frame_view(plotter.frame()));
    if (host.key_waiting()) return Next::picture_roller;
    common::busy_wait(host.machine(), kFrameShowPauseCounts);
    // Without this, the next glow line would add 3 to the paint colour instead of the accumulated
    // value.
    plotter.restore();
    return Next::carry_on;
}

}  // namespace lanterns::vectors
