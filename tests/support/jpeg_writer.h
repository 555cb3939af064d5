// JPEGs the tests make themselves, of any size, so that no test needs an
// image file from elsewhere.
#pragma once

#include <cstdint>
#include <vector>

namespace lanterns::testing {

// A baseline JPEG of `width` x `height` pixels, `components` bytes each,
// row after row: 3 for RGB, or 4 for CMYK as print software writes it (the
// inks inverted; libjpeg adds Adobe's marker).
std::vector<uint8_t> encode_jpeg(int width, int height, int components,
                                 const std::vector<uint8_t>& pixels, int quality);

// A photograph's size and detail, 3264x2448 pixels of smooth colour with
// fine grain over it: as much for the decoder and the picture maker to do as a
// camera's picture gives them.
std::vector<uint8_t> photograph_sized_jpeg();

}  // namespace lanterns::testing
