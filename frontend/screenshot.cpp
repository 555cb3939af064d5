#include "frontend/screenshot.h"

#include <cstdio>
#include <iostream>

#include "frontend/png_file.h"
#include "machine/timing.h"

namespace lanterns::frontend {

std::string screenshot_file_name(uint64_t refresh) {
    char name[40];
    std::snprintf(name, sizeof name, "lanterns-%06llu.png",
                  static_cast<unsigned long long>(refresh));
    return name;
}

std::string write_screenshot(const std::filesystem::path& folder,
                             const machine::LatchedImage& image) {
    const std::filesystem::path path = folder / screenshot_file_name(image.refresh);
    const Status written = write_png(path, image, 5, 6);
    if (written) {
        std::cerr << "lanterns: screenshot " << path.string() << "\n";
    } else {
        std::cerr << "lanterns: screenshot failed: " << written.error() << "\n";
    }
    return written.error();
}

ScreenshotSink::ScreenshotSink(uint64_t at_ticks, std::filesystem::path folder)
    : at_ticks_(at_ticks), folder_(std::move(folder)) {}

void ScreenshotSink::on_latch(const machine::LatchedImage& image, machine::InputPort&) {
    if (taken_ || machine::refresh_start_ticks(image.refresh) < at_ticks_) return;
    taken_ = true;
    failure_ = write_screenshot(folder_, image);
}

}  // namespace lanterns::frontend
