// The picture file LANTERNS.05H: an 8-byte header that nobody reads, then
// 640x480 palette indices, top row first. The colours are not in the file:
// they are the picture palette, stored with the programs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/host.h"

namespace lanterns::common {

inline constexpr char kPictureFileName[] = "LANTERNS.05H";
inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;
inline constexpr uint32_t kPictureHeaderBytes = 8;
inline constexpr uint32_t kPicturePixelBytes = kPictureWidth * kPictureHeight;  // 307200
inline constexpr uint32_t kPictureFileBytes = kPictureHeaderBytes + kPicturePixelBytes;
// The pixel read asks for 2 bytes more than the pixels, so a longer file fails
// too; its destination holds them.
inline constexpr uint32_t kPicturePixelReadBytes = kPicturePixelBytes + 2;

extern const std::array<uint8_t, 768> kPicturePalette;

// Opens the file, reads the 8 header bytes to `header_destination`, reads the
// pixels to `pixel_destination` and closes it. Any fault takes the file
// failure path. The two destinations may overlap.
void load_picture(Host& host, std::span<uint8_t, kPictureHeaderBytes> header_destination,
                  std::span<uint8_t, kPicturePixelReadBytes> pixel_destination);

}  // namespace lanterns::common
