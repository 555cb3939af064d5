/*
 * Saves a latched image as a PNG and reports the outcome on standard error. The sink tests each
 * latch against a start time and a clip, and hands the first that passes to the writer, which
 * picks one of two encodings by size. The sink keeps the result for its caller.
 */
#include "frontend/screenshot.h"

#include <iostream>
#include <vector>

#include "images/png_file.h"
#include "machine/timing.h"
#include "present/picture_scaler.h"
#include "present/refresh_name.h"
#include "present/screen_argb.h"
#include "present/screen_layout.h"

namespace lanterns::frontend {

namespace {

// The window's sharp scaling of the image at `size`, as RGB.
std::vector<uint8_t> sharp_rgb(const machine::LatchedImage& image, present::VideoSize size) {
    present::ArgbPicture picture;
    present::render_argb(image, picture);
    const present::ScreenLayout layout = layout_screen(size.width, size.height, picture.width,
                                                       picture.height, present::Scaling::sharp);
    // Rows are packed without padding (the stride passed below is the width), so the conversion
    // can run as one flat loop.
    std::vector<uint32_t> scaled(static_cast<size_t>(size.width) * size.height);
    present::PictureScaler().scale(picture, layout, scaled.data(), size.width, size.height,
                                   size.width);
    std::vector<uint8_t> rgb(scaled.size() * 3);
    for (size_t i = 0; i < scaled.size(); ++i) {
        // The casts keep the low byte and drop alpha: 0xFF102030 becomes 0x10, 0x20, 0x30.
        rgb[i * 3] = static_cast<uint8_t>(scaled[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(scaled[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(scaled[i]);
    }
    return rgb;
}

}  // namespace

std::string screenshot_file_name(uint64_t refresh) {
    return "lanterns-" + present::refresh_name(refresh) + ".png";
}

Status write_screenshot(const std::filesystem::path& folder, const machine::LatchedImage& image,
                        present::VideoSize size) {
    const std::filesystem::path path = folder / screenshot_file_name(image.refresh);
    // Zero selects the scaled RGB path; 3200x2400 gives 2, so each mode 13h pixel becomes a 10x12
    // block.
    const int multiple = present::exact_multiple(size);
    const Status written =
        multiple != 0
            ? images::write_png(path, image, 5 * multiple, 6 * multiple)
            : images::write_rgb_png(path, size.width, size.height, sharp_rgb(image, size));
    if (written) {
        std::cerr << "lanterns: screenshot " << path.string() << "\n";
    } else {
        std::cerr << "lanterns: screenshot failed: " << written.error() << "\n";
    }
    return written;
}

ScreenshotSink::ScreenshotSink(uint64_t at_ticks, std::filesystem::path folder,
                               present::VideoSize size, present::ClipRange clip)
    : at_ticks_(at_ticks), folder_(std::move(folder)), size_(size), clip_(clip) {}

void ScreenshotSink::on_latch(const machine::LatchedImage& image, machine::InputPort&) {
    const uint64_t ticks = machine::refresh_start_ticks(image.refresh);
    // A latch outside the clip leaves taken_ unset, so a later one can still qualify.
    if (taken_ || ticks < at_ticks_ || !clip_.holds(ticks)) return;
    // Set whatever the write returns, so a failure is kept in written_ and not retried at the next
    // latch.
    taken_ = true;
    written_ = write_screenshot(folder_, image, size_);
}

}  // namespace lanterns::frontend
