/*
 * Loads the picture in two reads on one handle, so the pixels start where the header ended.
 */
#include "common/picture.h"

namespace lanterns::common {

void load_picture(Host& host, std::span<uint8_t, kPictureHeaderBytes> header_destination,
                  std::span<uint8_t, kPicturePixelReadBytes> pixel_destination) {
    const uint16_t handle = host.open_data_file(kPictureFileName);
    host.read_exact(handle, header_destination, kPictureHeaderBytes);
    // A file of 307209 bytes yields 307201 here and fails.
    host.read_exact(handle, pixel_destination, kPicturePixelBytes);
    host.close_data_file(handle);
}

}  // namespace lanterns::common
