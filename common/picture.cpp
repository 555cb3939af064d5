#include "common/picture.h"

namespace lanterns::common {

void load_picture(Host& host, uint8_t* header_destination, uint8_t* pixel_destination) {
    const uint16_t handle = host.open_data_file(kPictureFileName);
    host.read_exact(handle, header_destination, kPictureHeaderBytes, kPictureHeaderBytes);
    host.read_exact(handle, pixel_destination, kPicturePixelBytes + 2, kPicturePixelBytes);
    host.close_data_file(handle);
}

}  // namespace lanterns::common
