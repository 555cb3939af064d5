/*
 * Resamples an ARGB picture into a rectangle of the output in two passes, across and then down.
 * scale first calls prepare, which rebuilds the column and row taps only when the picture's size
 * or the layout has changed. stretch_row then widens each source row into stretched_rows_, and an
 * output row inside the rectangle copies one of those or blends two. Calls on one object share
 * these tables and that buffer, so they must not overlap.
 */
#include "frontend/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanterns::frontend {

namespace {

// A blend of two 0xAARRGGBB pixels, `weight` 256ths of the way to `b`.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    // Red and blue share one multiplication: the weights add up to 256, so blue's sum stays within
    // 16 bits and cannot run into red. A blue of 255 blended with 0 at weight 128 gives 255 * 128
    // >> 8 = 127.
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

// The same blend for a whole row, byte by byte, in a form that vectorises.
void blend_row(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t width) {
    const auto* first = reinterpret_cast<const uint8_t*>(a);
    const auto* second = reinterpret_cast<const uint8_t*>(b);
    auto* result = reinterpret_cast<uint8_t*>(out);
    const auto keep = static_cast<uint16_t>(256 - weight);
    const auto take = static_cast<uint16_t>(weight);
    // Alpha is blended like the other bytes, and two opaque pixels stay opaque: 255 * 256 >> 8 is
    // 255.
    for (size_t i = 0; i < width * 4; ++i) {
        result[i] = static_cast<uint8_t>((first[i] * keep + second[i] * take) >> 8);
    }
}

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::taps(int output_size, int source_size, int prescale,
                                                    bool smooth) {
    std::vector<Tap> result(output_size);
    const int texels = source_size * prescale;
    for (int i = 0; i < output_size; ++i) {
        Tap& tap = result[i];
        // Nearest pixel: the weight stays 0, and the 64-bit product keeps i * source_size from
        // overflowing.
        if (!smooth) {
            tap.first = tap.second =
                static_cast<int>(static_cast<int64_t>(i) * source_size / output_size);
            continue;
        }
        // Bilinear sampling of the prescaled picture at the output pixel's
        // centre, texel centres at half-integers.
        const double at = (i + 0.5) * texels / output_size - 0.5;
        // With 2 source pixels, prescale 2 and 5 output pixels there are 4 texels. Output 2 sits
        // at 2.5 * 4 / 5 - 0.5 = 1.5, between texels 1 and 2, so it blends source pixels 0 and 1
        // at weight 128. Output 1 sits at 0.7, between two texels of source pixel 0, and is a
        // copy.
        const double floor_at = std::floor(at);
        const int texel = std::clamp(static_cast<int>(floor_at), 0, texels - 1);
        const int next = std::min(texel + 1, texels - 1);
        // Before the first texel's centre the floor is -1, and the fraction above it would count
        // towards texel 1.
        const uint32_t weight =
            at < 0 ? 0 : static_cast<uint32_t>(std::lround((at - floor_at) * 256));
        // Rounded to nothing or to all of one pixel, or both taps in one
        // source pixel: a plain copy.
        tap.first = (weight == 256 ? next : texel) / prescale;
        tap.second = next / prescale;
        tap.weight = weight == 256 || tap.first == tap.second ? 0 : weight;
    }
    return result;
}

void PictureScaler::prepare(const ArgbPicture& picture, const ScreenLayout& layout) {
    const bool same = picture.width == source_width_ && picture.height == source_height_ &&
                      layout.picture == layout_.picture &&
                      layout.prescale_x == layout_.prescale_x &&
                      layout.prescale_y == layout_.prescale_y && layout.smooth == layout_.smooth;
    if (same) return;
    source_width_ = picture.width;
    source_height_ = picture.height;
    layout_ = layout;
    const std::vector<Tap> columns =
        taps(layout.picture.width, picture.width, layout.prescale_x, layout.smooth);
    column_sources_.clear();
    blended_columns_.clear();
    for (int x = 0; x < layout.picture.width; ++x) {
        column_sources_.push_back(columns[x].first);
        if (columns[x].weight != 0) {
            blended_columns_.push_back(BlendedColumn{x, columns[x].second, columns[x].weight});
        }
    }
    rows_ = taps(layout.picture.height, picture.height, layout.prescale_y, layout.smooth);
    stretched_rows_.resize(static_cast<size_t>(picture.height) * layout.picture.width);
}

void PictureScaler::stretch_row(const uint32_t* source, uint32_t* stretched) const {
    const size_t width = column_sources_.size();
    // Every column gets its first tap here, so only the blended ones need a second visit.
    for (size_t x = 0; x < width; ++x) stretched[x] = source[column_sources_[x]];
    for (const BlendedColumn& column : blended_columns_) {
        stretched[column.x] = blend(stretched[column.x], source[column.second], column.weight);
    }
}

void PictureScaler::scale(const ArgbPicture& picture, const ScreenLayout& layout, uint32_t* output,
                          int output_width, int output_height, int output_pitch) {
    prepare(picture, layout);
    const PixelRect& rect = layout.picture;
    const size_t width = static_cast<size_t>(rect.width);
    for (int y = 0; y < picture.height; ++y) {
        stretch_row(picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                    stretched_rows_.data() + y * width);
    }
    for (int y = 0; y < output_height; ++y) {
        uint32_t* out = output + static_cast<size_t>(y) * output_pitch;
        const int row = y - rect.y;
        if (row < 0 || row >= rect.height) {
            std::fill_n(out, output_width, 0xFF000000u);
            continue;
        }
        std::fill_n(out, rect.x, 0xFF000000u);
        // The rectangle must lie within the output's width: nothing clips it sideways, and this
        // count is unsigned, so it would wrap instead of going negative.
        std::fill_n(out + rect.x + width, output_width - rect.x - width, 0xFF000000u);
        const Tap& tap = rows_[row];
        const uint32_t* first = stretched_rows_.data() + tap.first * width;
        if (tap.weight == 0) {
            std::memcpy(out + rect.x, first, width * sizeof(uint32_t));
            continue;
        }
        blend_row(first, stretched_rows_.data() + tap.second * width, tap.weight, out + rect.x,
                  width);
    }
}

}  // namespace lanterns::frontend
