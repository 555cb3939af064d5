// Screenshots: the image on screen as lanterns-NNNNNN.png (NNNNNN: its
// refresh). By default 5 pixels wide and 6 tall per pixel so that it is 4:3:
// 1600x1200, mode 13h indexed with the DAC as palette, text mode as its
// render. At a whole multiple of 1600x1200 the blocks are larger and the file
// stays indexed; any other size is the window's sharp scaling, in RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "machine/latched_image.h"
#include "present/clip_range.h"
#include "present/video_size.h"

namespace lanterns::frontend {

std::string screenshot_file_name(uint64_t refresh);

// Writes the screenshot into `folder` and says so, or why not, in one line on
// standard error.
Status write_screenshot(const std::filesystem::path& folder, const machine::LatchedImage& image,
                        present::VideoSize size = {});

// Takes one screenshot of the first image latched at or after a virtual time,
// and inside the clip.
class ScreenshotSink : public machine::LatchSink {
  public:
    ScreenshotSink(uint64_t at_ticks, std::filesystem::path folder, present::VideoSize size = {},
                   present::ClipRange clip = {});
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

    bool taken() const { return taken_; }
    // Once taken: whether it was written, else the line saying why not.
    const Status& written() const { return written_; }

  private:
    uint64_t at_ticks_;
    std::filesystem::path folder_;
    present::VideoSize size_;
    present::ClipRange clip_;
    bool taken_ = false;
    Status written_;
};

}  // namespace lanterns::frontend
