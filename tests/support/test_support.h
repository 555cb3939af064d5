// Helpers shared by the tests: temporary folders, data files, and sinks that
// keep what the machine latched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace lanterns::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// Keeps every latched image.
class RecordingSink : public machine::LatchSink {
public:
    void on_latch(const machine::LatchedImage& image, machine::InputPort&) override {
        images.push_back(image);
    }
    // The images that differ from the one before, as a frame dump keeps them.
    std::vector<machine::LatchedImage> distinct() const;
    std::vector<machine::LatchedImage> images;
};

// Machine settings for one program alone in `folder`: mode 13h, output of
// DOS print kept in `printed`.
machine::MachineSettings program_settings(const std::filesystem::path& folder,
                                          std::string* printed = nullptr);

// A picture file of the right size whose pixels come from `pixel(x, y)`.
std::vector<uint8_t> picture_file_bytes(uint8_t (*pixel)(int x, int y));

// The text on row `row` of the text screen, trailing blanks removed.
std::string text_row(const machine::Vga& vga, int row);

// Runs the `lanterns` executable with arguments; returns the exit code and
// fills `output` with standard error and standard output.
int run_lanterns(const std::string& arguments, std::string* output = nullptr);

}  // namespace lanterns::testing
