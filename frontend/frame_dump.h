// A latch sink that writes each latched image that differs from the one
// before it as NNNNNN.png (the refresh number, six digits) in a folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"
#include "machine/latched_image.h"

namespace lanterns::frontend {

class FrameDump : public machine::LatchSink {
  public:
    explicit FrameDump(std::filesystem::path folder);
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

    size_t files_written() const { return files_written_; }
    // Whether every file was written; else the line of the write that
    // failed, which stopped the run.
    const Status& written() const { return written_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<machine::LatchedImage> previous_;
    size_t files_written_ = 0;
    Status written_;
};

// The name of the file for a refresh: "000123.png".
std::string frame_file_name(uint64_t refresh);

}  // namespace lanterns::frontend
