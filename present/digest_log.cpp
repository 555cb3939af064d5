/*
 * Hashes the visible content of a latched image and logs one line per change of picture, comparing
 * each image with a kept copy of the last one logged.
 */
#include "present/digest_log.h"

#include "present/refresh_name.h"
#include "present/sha1.h"

namespace lanterns::present {

std::string image_digest(const machine::LatchedImage& image) {
    Sha1 sha;
    const uint8_t mode = static_cast<uint8_t>(image.mode);
    sha.update({&mode, 1});
    sha.update(image.dac6);
    if (image.mode == machine::VideoMode::graphics320x200) {
        sha.update(image.pixels);
    } else {
        for (const machine::TextCell& cell : image.text) {
            // Cells are hashed as character then attribute, so the struct's layout in memory
            // cannot alter the digest.
            const uint8_t bytes[2] = {cell.character, cell.attribute};
            sha.update(bytes);
        }
    }
    return sha.hex_digest();
}

void DigestLog::on_latch(const machine::LatchedImage& image, machine::InputPort&) {
    if (previous_ && previous_->same_picture(image)) return;
    // Null until the first image, which is therefore logged unconditionally; later copies reuse
    // the allocation.
    if (!previous_) previous_ = std::make_unique<machine::LatchedImage>();
    *previous_ = image;
    lines_.push_back(refresh_name(image.refresh) + " " + image_digest(image));
}

std::string DigestLog::text() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
}

}  // namespace lanterns::present
