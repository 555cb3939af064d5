// The picture file LANTERNS.05H: an 8-byte header that nobody reads, then
// 640x480 palette indices, top row first. The colours are not in the file:
// they are the picture palette, stored with the programs.
#pragma once

#include <array>
#include <cstdint>

#include "common/host.h"

namespace lanterns::common {

inline constexpr char kPictureFileName[] = "LANTERNS.05H";
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
inline constexpr uint32_t kPictureHeaderBytes = 8;
inline constexpr uint32_t kPicturePixelBytes = kPictureWidth * kPictureHeight;  // 307200
inline constexpr uint32_t kPictureFileBytes = kPictureHeaderBytes + kPicturePixelBytes;

extern const std::array<uint8_t, 768> kPicturePalette;

// Opens the file, reads 8 header bytes to `header_destination`, reads the
// pixels to `pixel_destination` asking for 2 bytes more than their size so a
// longer file fails too, and closes it. Any fault takes the file failure path.
void load_picture(Host& host, uint8_t* header_destination, uint8_t* pixel_destination);

}  // namespace lanterns::common
