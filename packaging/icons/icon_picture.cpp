/*
 * Turns a region of an RGB picture into square icons with alpha, and those into PNG bytes. A flood
 * fill from the region's border marks the background, and what is left is copied, opaque, to the
 * middle of a transparent square. Both scalers start from such a square and read its width as its
 * height too. The maskable one measures how far the shape reaches from the centre, has the plain
 * one scale it to fit, and lays the result over black.
 */
#include "packaging/icons/icon_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace lanterns::packaging {

namespace {

// Marks the background: the pixels of the corner's colour that a path of
// such pixels joins to the region's border.
std::vector<bool> background_of(const tools::RgbImage& picture, Box region) {
    const auto colour_at = [&picture](int x, int y) {
        const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    };
    // Reads a pixel at once, so the region must be non-empty and inside the picture; cut_out_shape
    // checks this first.
    const uint32_t background = colour_at(region.left, region.top);
    std::vector<bool> marked(static_cast<size_t>(region.width) * region.height, false);
    std::vector<std::pair<int, int>> pending;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= region.width || y >= region.height) return;
        const size_t at = static_cast<size_t>(y) * region.width + x;
        if (marked[at] || colour_at(region.left + x, region.top + y) != background) return;
        // Marked when pushed, not when popped, so a pixel enters the list at most once and the
        // fill ends.
        marked[at] = true;
        pending.emplace_back(x, y);
    };
    for (int x = 0; x < region.width; ++x) visit(x, 0), visit(x, region.height - 1);
    for (int y = 0; y < region.height; ++y) visit(0, y), visit(region.width - 1, y);
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Side neighbours only: background colour that meets the outside just across a corner
        // stays part of the shape.
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    return marked;
}

// How much of source pixel `source` (of `source_size`) output pixel `out`
// (of `out_size`) covers, in units of 1/out_size of a source pixel; the
// weights of one output pixel add up to source_size.
int64_t overlap(int out, int out_size, int source, int source_size) {
    // Both pixels are laid on one line of out_size x source_size units. For 3 source pixels going
    // to 2, output pixel 0 spans 0 to 3 and source pixel 1 spans 2 to 4, an overlap of 1; source
    // pixel 0 gives 2, together 3.
    const int64_t begin = std::max<int64_t>(int64_t{out} * source_size, int64_t{source} * out_size);
    const int64_t end =
        std::min<int64_t>(int64_t{out + 1} * source_size, int64_t{source + 1} * out_size);
    return std::max<int64_t>(0, end - begin);
}

}  // namespace

Result<RgbaImage> cut_out_shape(const tools::RgbImage& picture, Box region) {
    if (region.left < 0 || region.top < 0 || region.width <= 0 || region.height <= 0 ||
        region.left + region.width > picture.width || region.top + region.height > picture.height) {
        return Failure{"the region lies outside the " + std::to_string(picture.width) + "x" +
                       std::to_string(picture.height) + " picture"};
    }
    const std::vector<bool> background = background_of(picture, region);
    // The bounds start inside out: the first shape pixel sets all four, and right stays -1 when
    // there is none.
    int left = region.width, right = -1, top = region.height, bottom = -1;
    for (int y = 0; y < region.height; ++y) {
        for (int x = 0; x < region.width; ++x) {
            if (background[static_cast<size_t>(y) * region.width + x]) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return Failure{"the region holds nothing but its background colour"};
    const int width = right - left + 1, height = bottom - top + 1;
    // A margin of 1/16 of the shape on each side, as icons of a theme have.
    const int longer = std::max(width, height);
    // The division drops the fraction: a longer side of 100 gets 6 on each side, 112 in all, and
    // one under 16 gets no margin.
    const int side = longer + 2 * (longer / 16);
    RgbaImage square{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 0)};
    const int offset_x = (side - width) / 2, offset_y = (side - height) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (background[static_cast<size_t>(top + y) * region.width + left + x]) continue;
            const uint8_t* from =
                &picture.rgb[(static_cast<size_t>(region.top + top + y) * picture.width +
                              region.left + left + x) *
                             3];
            uint8_t* to =
                &square.rgba[(static_cast<size_t>(offset_y + y) * side + offset_x + x) * 4];
            std::copy(from, from + 3, to);
            to[3] = 255;
        }
    }
    return square;
}

RgbaImage scale_square(const RgbaImage& square, int size) {
    const int source = square.width;
    RgbaImage out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    // The weights add up to source along each axis, so their products over one output pixel add up
    // to this.
    const int64_t area = int64_t{source} * source;
    for (int oy = 0; oy < size; ++oy) {
        // The start is rounded down and the end up, so that partly covered rows count. From 3 rows
        // to 2, output row 0 reads rows 0 and 1, output row 1 reads rows 1 and 2.
        const int y_begin = static_cast<int>(int64_t{oy} * source / size);
        const int y_end = static_cast<int>((int64_t{oy + 1} * source + size - 1) / size);
        for (int ox = 0; ox < size; ++ox) {
            const int x_begin = static_cast<int>(int64_t{ox} * source / size);
            const int x_end = static_cast<int>((int64_t{ox + 1} * source + size - 1) / size);
            uint64_t alpha_sum = 0;
            uint64_t colour_sum[3] = {0, 0, 0};
            for (int sy = y_begin; sy < y_end; ++sy) {
                const int64_t weight_y = overlap(oy, size, sy, source);
                for (int sx = x_begin; sx < x_end; ++sx) {
                    const uint64_t weight =
                        static_cast<uint64_t>(weight_y * overlap(ox, size, sx, source));
                    const uint8_t* p = &square.rgba[(static_cast<size_t>(sy) * source + sx) * 4];
                    const uint64_t alpha_weight = weight * p[3];
                    alpha_sum += alpha_weight;
                    for (int c = 0; c < 3; ++c) colour_sum[c] += alpha_weight * p[c];
                }
            }
            uint8_t* to = &out.rgba[(static_cast<size_t>(oy) * size + ox) * 4];
            // Half the divisor is added to round to nearest. Four pixels into one, a single one
            // opaque with red 200: alpha is (255 + 2) / 4 = 64, red (51000 + 127) / 255 = 200, not
            // dimmed.
            to[3] = static_cast<uint8_t>((alpha_sum + static_cast<uint64_t>(area) / 2) /
                                         static_cast<uint64_t>(area));
            // A wholly transparent pixel keeps its zero colour, and the division below never has a
            // zero divisor.
            if (alpha_sum == 0) continue;
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((colour_sum[c] + alpha_sum / 2) / alpha_sum);
        }
    }
    return out;
}

RgbaImage maskable_square(const RgbaImage& square, int size) {
    // The farthest corner of a shape pixel from the centre, in source pixels
    // squared and doubled (so that the centre of an odd side stays whole).
    const int side = square.width;
    // Starts above 0 so that a square with no shape still gives a radius to divide by.
    int64_t farthest = 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (square.rgba[(static_cast<size_t>(y) * side + x) * 4 + 3] == 0) continue;
            // Doubled, pixel x spans 2x to 2x + 2 and the centre is at side; the farther edge
            // counts. With a side of 4, x = 0 and x = 3 both give 4.
            const int64_t dx = std::max(std::abs(2 * x - side), std::abs(2 * x + 2 - side));
            const int64_t dy = std::max(std::abs(2 * y - side), std::abs(2 * y + 2 - side));
            farthest = std::max(farthest, dx * dx + dy * dy);
        }
    }
    // That corner, scaled to `scaled` pixels a side, at 0.4 x size: scaled =
    // 0.4 x size x side / (sqrt(farthest) / 2), rounded down.
    const double radius = std::sqrt(static_cast<double>(farthest)) / 2;
    // A shape filling a side of 4 has farthest 32 and radius 2.83; at size 100 this gives 56, its
    // corners 39.6 pixels from the centre. The upper bound keeps a shape that is small in its
    // square inside the icon; size must be at least 1.
    const int scaled = std::clamp(static_cast<int>(0.4 * size * side / radius), 1, size);
    const RgbaImage shape = scale_square(square, scaled);
    RgbaImage out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    const int offset = (size - scaled) / 2;
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    for (int y = 0; y < scaled; ++y) {
        for (int x = 0; x < scaled; ++x) {
            const uint8_t* from = &shape.rgba[(static_cast<size_t>(y) * scaled + x) * 4];
            uint8_t* to = &out.rgba[(static_cast<size_t>(offset + y) * size + offset + x) * 4];
            // Straight alpha over black.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[c] * from[3] + 127) / 255);
        }
    }
    return out;
}

Result<std::vector<uint8_t>> encode_rgba_png(const RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only reports the bytes needed; the second call writes them. Row
    // stride 0 means rows packed without gaps.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        return Failure{std::string("cannot encode the PNG: ") + png.message};
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        return Failure{std::string("cannot encode the PNG: ") + png.message};
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace lanterns::packaging
