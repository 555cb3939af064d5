// PNG and JPEG images in and out of the data tools: any PNG or JPEG read as
// 8-bit RGB, and palette images written as 8-bit indexed PNGs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/rgb_image.h"

namespace lanterns::images {

// Reads a PNG (any colour type and depth) or a baseline or progressive JPEG,
// told apart by their first bytes. Larger than 16384 pixels a side or 60
// megapixels in all fails, and so does a damaged file; the failure is one
// line naming the file.
Result<tools::RgbImage> read_rgb_image(const std::filesystem::path& path);
// The same for the bytes of a file; `name` names it in the failure.
Result<tools::RgbImage> decode_rgb_image(const std::vector<uint8_t>& bytes,
                                         const std::string& name);

// Whether the first bytes of a file are those of a still image that
// read_rgb_image reads (GIFs, which may move, and animated PNGs are not
// counted; an animated PNG tells itself within kStillImageHeadBytes).
inline constexpr size_t kStillImageHeadBytes = 65536;
bool is_still_image(std::span<const uint8_t> head);

// Encodes an 8-bit PNG, the one PNG writer of the project: indexed when
// there is a palette (`palette` gives the 8-bit colour of each index, at most
// 256), else RGB, three bytes a pixel. `pixels` holds the rows one after
// another.
Result<std::vector<uint8_t>> encode_png(int width, int height, std::span<const uint8_t> pixels,
                                        std::span<const std::array<uint8_t, 3>> palette);

}  // namespace lanterns::images
