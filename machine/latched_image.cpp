/*
 * Compares mode and palette before the larger arrays; a palette difference counts in text mode
 * too.
 */
#include "machine/latched_image.h"

namespace lanterns::machine {

bool LatchedImage::same_picture(const LatchedImage& other) const {
    if (mode != other.mode || dac6 != other.dac6) return false;
    return mode == VideoMode::graphics320x200 ? pixels == other.pixels : text == other.text;
}

}  // namespace lanterns::machine
