// Screenshots: the image on screen as lanterns-NNNNNN.png (NNNNNN: its
// refresh), 5 pixels wide and 6 tall per pixel so that it is 4:3: 1600x1200,
// mode 13h indexed with the DAC as palette, text mode as its render.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "machine/latched_image.h"

namespace lanterns::frontend {

std::string screenshot_file_name(uint64_t refresh);

// Writes the screenshot into `folder` and says so, or why not, in one line on
// standard error; returns the failure (empty on success).
std::string write_screenshot(const std::filesystem::path& folder,
                             const machine::LatchedImage& image);

// Takes one screenshot of the first image latched at or after a virtual time.
class ScreenshotSink : public machine::LatchSink {
  public:
    ScreenshotSink(uint64_t at_ticks, std::filesystem::path folder);
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

    bool taken() const { return taken_; }
    const std::string& failure() const { return failure_; }

  private:
    uint64_t at_ticks_;
    std::filesystem::path folder_;
    bool taken_ = false;
    std::string failure_;
};

}  // namespace lanterns::frontend
