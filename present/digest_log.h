// A latch sink that keeps "refresh sha1" for every latched image that
// differs from the one before it: the digest of a golden run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "machine/latched_image.h"

namespace lanterns::present {

// The digest of what a person sees: the mode, the DAC, and the pixels or the
// text cells that the mode shows.
std::string image_digest(const machine::LatchedImage& image);

class DigestLog : public machine::LatchSink {
  public:
    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;
    // One line per distinct image: "000123 <sha1>".
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines as a file holds them, each ending in a newline.
    std::string text() const;

  private:
    std::unique_ptr<machine::LatchedImage> previous_;
    std::vector<std::string> lines_;
};

}  // namespace lanterns::present
