/*
 * Keeps a copy of the last picture it was given and writes a PNG only when the next latch shows a
 * different one; a write that fails asks the run to stop.
 */
#include "frontend/frame_dump.h"

#include "images/png_file.h"
#include "present/refresh_name.h"

namespace lanterns::frontend {

std::string frame_file_name(uint64_t refresh) {
    return present::refresh_name(refresh) + ".png";
}

FrameDump::FrameDump(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FrameDump::on_latch(const machine::LatchedImage& image, machine::InputPort& input) {
    if (previous_ && previous_->same_picture(image)) return;
    // Allocated once, at the first latch, and overwritten from then on.
    if (!previous_) previous_ = std::make_unique<machine::LatchedImage>();
    *previous_ = image;
    written_ = images::write_png(folder_ / frame_file_name(image.refresh), image);
    if (!written_) {
        // A dump that cannot be written stops the run rather than leave gaps.
        input.request_stop(1);
        return;
    }
    ++files_written_;
}

}  // namespace lanterns::frontend
