#include "present/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lanterns::present {

namespace {

// The row loops below are written to vectorise. Built for the baseline
// x86-64 processor, that is 16 bytes at a time; where the processor has
// 32-byte vectors, a second build of each loop takes them, chosen when the
// program loads.
#if defined(__x86_64__) && defined(__GNUC__)
#define LANTERNS_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define LANTERNS_ROW_LOOP
#endif
// Clang builds a plain function twice, not a template.
#if defined(__clang__)
#define LANTERNS_ROW_TEMPLATE
#else
#define LANTERNS_ROW_TEMPLATE LANTERNS_ROW_LOOP
#endif

// A blend of two 0xAARRGGBB pixels, `weight` 256ths of the way to `b`.
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

// The same blend for a whole row, in 16-bit lanes: the red and blue bytes
// of each pixel, then alpha and green, each times at most 256, so that no
// lane carries into the next.
using PixelHalves = uint16_t __attribute__((vector_size(32)));

LANTERNS_ROW_LOOP void blend_row(const uint32_t* a, const uint32_t* b, uint32_t weight,
                                 uint32_t* out, size_t width) {
    const auto keep = static_cast<uint16_t>(256 - weight);
    const auto take = static_cast<uint16_t>(weight);
    constexpr size_t kLanes = sizeof(PixelHalves) / sizeof(uint32_t);
    size_t x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        PixelHalves first, second;
        std::memcpy(&first, a + x, sizeof first);
        std::memcpy(&second, b + x, sizeof second);
        const PixelHalves low = ((first & 0xFF) * keep + (second & 0xFF) * take) >> 8;
        const PixelHalves high = ((first >> 8) * keep + (second >> 8) * take) & 0xFF00;
        const PixelHalves result = low | high;
        std::memcpy(out + x, &result, sizeof result);
    }
    for (; x < width; ++x) {
        const uint32_t low =
            ((a[x] & 0xFF00FFu) * keep + (b[x] & 0xFF00FFu) * take) >> 8 & 0xFF00FFu;
        const uint32_t high =
            ((a[x] >> 8 & 0xFF00FFu) * keep + (b[x] >> 8 & 0xFF00FFu) * take) & 0xFF00FF00u;
        out[x] = low | high;
    }
}

void copy_pixels(const uint32_t* from, uint32_t* to, size_t count) {
    std::memcpy(to, from, count * sizeof(uint32_t));
}

// Black written with plain vector stores, with nothing to read.
LANTERNS_ROW_LOOP void fill_pixels(uint32_t pixel, uint32_t* to, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = pixel;
}

// The shuffle by indices known only when running is GCC's own.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LANTERNS_COLUMN_BLOCKS 1

using Pixels = uint32_t __attribute__((vector_size(32)));

bool column_blocks_supported() {
    return __builtin_cpu_supports("avx2");
}

// Eight output columns at a time: the eight source pixels from the block's
// first, each column's pixel and its right-hand neighbour picked out of
// them, blended by the column's weight (0 for a plain copy).
__attribute__((target("avx2"))) void stretch_blocks(const uint32_t* source, const int32_t* firsts,
                                                    const int32_t* offsets, const uint16_t* weights,
                                                    size_t blocks, uint32_t* out) {
    for (size_t b = 0; b < blocks; ++b) {
        Pixels window, offset;
        PixelHalves take;
        std::memcpy(&window, source + firsts[b], sizeof window);
        std::memcpy(&offset, offsets + b * 8, sizeof offset);
        std::memcpy(&take, weights + b * 16, sizeof take);
        const PixelHalves keep = 256 - take;
        const auto first = reinterpret_cast<PixelHalves>(__builtin_shuffle(window, offset));
        const auto second = reinterpret_cast<PixelHalves>(__builtin_shuffle(window, offset + 1));
        const PixelHalves low = ((first & 0xFF) * keep + (second & 0xFF) * take) >> 8;
        const PixelHalves high = ((first >> 8) * keep + (second >> 8) * take) & 0xFF00;
        const PixelHalves result = low | high;
        std::memcpy(out + b * 8, &result, sizeof result);
    }
}
#else
#define LANTERNS_COLUMN_BLOCKS 0
#endif

// Each source pixel `Multiple` times over; the count a compile-time constant,
// so that the copies become a few wide stores.
template <int Multiple>
LANTERNS_ROW_TEMPLATE void repeat_pixels(const uint32_t* source, size_t source_width,
                                         uint32_t* out) {
    for (size_t x = 0; x < source_width; ++x) {
        const uint32_t pixel = source[x];
        for (int k = 0; k < Multiple; ++k) out[x * Multiple + k] = pixel;
    }
}

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::taps(int output_size, int source_size, int prescale,
                                                    bool smooth) {
    std::vector<Tap> result(output_size);
    const int texels = source_size * prescale;
    for (int i = 0; i < output_size; ++i) {
        Tap& tap = result[i];
        if (!smooth) {
            tap.first = tap.second =
                static_cast<int>(static_cast<int64_t>(i) * source_size / output_size);
            continue;
        }
        // Bilinear sampling of the prescaled picture at the output pixel's
        // centre, texel centres at half-integers.
        const double at = (i + 0.5) * texels / output_size - 0.5;
        const double floor_at = std::floor(at);
        const int texel = std::clamp(static_cast<int>(floor_at), 0, texels - 1);
        const int next = std::min(texel + 1, texels - 1);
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
    // Columns left to right: a run of plain copies of one source pixel,
    // closed by a blend with the next pixel or by a copy of another one.
    column_runs_.clear();
    for (const Tap& column : columns) {
        const auto source = static_cast<uint16_t>(column.first);
        const bool open = !column_runs_.empty() && column_runs_.back().source == source &&
                          column_runs_.back().weight == 0;
        if (!open) column_runs_.push_back(ColumnRun{source, 0, 0});
        if (column.weight == 0) {
            ++column_runs_.back().copies;
        } else {
            column_runs_.back().weight = static_cast<uint16_t>(column.weight);
        }
    }
    column_multiple_ = 0;
    const int multiple = column_runs_.empty() ? 0 : column_runs_.front().copies;
    bool repeats = static_cast<int>(column_runs_.size()) == picture.width;
    for (size_t x = 0; repeats && x < column_runs_.size(); ++x) {
        const ColumnRun& run = column_runs_[x];
        repeats = run.source == x && run.copies == multiple && run.weight == 0;
    }
    if (repeats && multiple <= kMaxRepeat) column_multiple_ = multiple;
    // Few weights, as at the usual sizes: each one's blends of every source
    // pixel with the next, worked out a whole row at a time.
    neighbour_weights_.clear();
    for (ColumnRun& run : column_runs_) {
        if (run.weight == 0) continue;
        const auto known =
            std::find(neighbour_weights_.begin(), neighbour_weights_.end(), run.weight);
        run.table = static_cast<uint8_t>(known - neighbour_weights_.begin());
        if (known == neighbour_weights_.end()) neighbour_weights_.push_back(run.weight);
    }
    if (neighbour_weights_.size() > kMaxNeighbourTables) neighbour_weights_.clear();
    neighbour_blends_.assign(neighbour_weights_.size(), std::vector<uint32_t>(picture.width));
    prepare_column_blocks(columns, picture.width);
    rows_ = taps(layout.picture.height, picture.height, layout.prescale_y, layout.smooth);
    // Room for the last run's whole group of four, or the last whole block.
    const size_t stretched_width =
        std::max(static_cast<size_t>(layout.picture.width) + 3, column_firsts_.size() * 8);
    for (StretchedRow& row : stretched_rows_) row.pixels.resize(stretched_width);
    blended_source_.resize(static_cast<size_t>(picture.width));
}

void PictureScaler::prepare_column_blocks(const std::vector<Tap>& columns, int source_width) {
    column_firsts_.clear();
    column_offsets_.clear();
    column_weights_.clear();
#if LANTERNS_COLUMN_BLOCKS
    static const bool supported = column_blocks_supported();
    if (!supported || columns.empty()) return;
    const size_t blocks = (columns.size() + 7) / 8;
    for (size_t b = 0; b < blocks; ++b) {
        const int first = columns[b * 8].first;
        column_firsts_.push_back(first);
        for (size_t x = b * 8; x < b * 8 + 8; ++x) {
            // Past the last column, the last column again.
            const Tap& column = columns[std::min(x, columns.size() - 1)];
            const int offset = column.first - first;
            if (offset + (column.weight != 0 ? 1 : 0) > 7) {
                // Source pixels too far apart for one window of eight.
                column_firsts_.clear();
                column_offsets_.clear();
                column_weights_.clear();
                return;
            }
            column_offsets_.push_back(offset);
            column_weights_.insert(column_weights_.end(), 2, static_cast<uint16_t>(column.weight));
        }
    }
    padded_source_.assign(static_cast<size_t>(source_width) + 8, 0);
#else
    (void)columns;
    (void)source_width;
#endif
}

void PictureScaler::repeat_row(const uint32_t* source, uint32_t* out) const {
    const auto source_width = static_cast<size_t>(source_width_);
    switch (column_multiple_) {
        case 1:
            copy_pixels(source, out, source_width);
            return;
        case 2:
            repeat_pixels<2>(source, source_width, out);
            return;
        case 3:
            repeat_pixels<3>(source, source_width, out);
            return;
        case 4:
            repeat_pixels<4>(source, source_width, out);
            return;
        case 5:
            repeat_pixels<5>(source, source_width, out);
            return;
        default:
            repeat_pixels<6>(source, source_width, out);
            return;
    }
}

void PictureScaler::stretch_row(const uint32_t* source, uint32_t* stretched) {
#if LANTERNS_COLUMN_BLOCKS
    if (!column_firsts_.empty()) {
        // The window of the last block may reach past the row's end.
        copy_pixels(source, padded_source_.data(), static_cast<size_t>(source_width_));
        stretch_blocks(padded_source_.data(), column_firsts_.data(), column_offsets_.data(),
                       column_weights_.data(), column_firsts_.size(), stretched);
        return;
    }
#endif
    uint32_t* out = stretched;
    if (neighbour_weights_.empty()) {
        for (const ColumnRun& run : column_runs_) {
            const uint32_t pixel = source[run.source];
            out = std::fill_n(out, run.copies, pixel);
            if (run.weight != 0) *out++ = blend(pixel, source[run.source + 1], run.weight);
        }
        return;
    }
    const auto source_width = static_cast<size_t>(source_width_);
    for (size_t k = 0; k < neighbour_weights_.size(); ++k) {
        blend_row(source, source + 1, neighbour_weights_[k], neighbour_blends_[k].data(),
                  source_width - 1);
    }
    for (const ColumnRun& run : column_runs_) {
        // Copies in groups of four, one store each; the group that runs
        // past the run is overwritten by the next one.
        const uint32_t pixel = source[run.source];
        const uint32_t group[4] = {pixel, pixel, pixel, pixel};
        for (int n = 0; n < run.copies; n += 4) std::memcpy(out + n, group, sizeof group);
        out += run.copies;
        if (run.weight != 0) *out++ = neighbour_blends_[run.table][run.source];
    }
}

const uint32_t* PictureScaler::stretched(const ArgbPicture& picture, int row, int keep) {
    for (const StretchedRow& held : stretched_rows_) {
        if (held.source_row == row) return held.pixels.data();
    }
    StretchedRow& slot =
        stretched_rows_[0].source_row == keep ? stretched_rows_[1] : stretched_rows_[0];
    slot.source_row = row;
    stretch_row(picture.pixels.data() + static_cast<size_t>(row) * picture.width,
                slot.pixels.data());
    return slot.pixels.data();
}

void PictureScaler::scale(const ArgbPicture& picture, const ScreenLayout& layout, uint32_t* output,
                          int output_width, int output_height, int output_pitch) {
    prepare(picture, layout);
    // A new picture: nothing held is of it.
    for (StretchedRow& held : stretched_rows_) held.source_row = -1;
    const PixelRect& rect = layout.picture;
    const size_t width = static_cast<size_t>(rect.width);
    const auto source_row = [&](int row) {
        return picture.pixels.data() + static_cast<size_t>(row) * picture.width;
    };
    const auto fill_black = [](uint32_t* to, size_t count) { fill_pixels(0xFF000000u, to, count); };
    const uint32_t* previous = nullptr;  // the picture part of the output row before
    Tap previous_tap{-1, -1, 0};
    for (int y = 0; y < output_height; ++y) {
        uint32_t* out = output + static_cast<size_t>(y) * output_pitch;
        const int row = y - rect.y;
        if (row < 0 || row >= rect.height) {
            fill_black(out, static_cast<size_t>(output_width));
            continue;
        }
        fill_black(out, static_cast<size_t>(rect.x));
        fill_black(out + rect.x + width, output_width - rect.x - width);
        const Tap& tap = rows_[row];
        uint32_t* picture_part = out + rect.x;
        if (previous != nullptr && tap.first == previous_tap.first &&
            tap.second == previous_tap.second && tap.weight == previous_tap.weight) {
            // A whole-multiple prescale repeats rows exactly.
            copy_pixels(previous, picture_part, width);
        } else if (column_multiple_ != 0) {
            // Columns that only repeat pixels: a blend of the source rows,
            // repeated, is the blend of the rows repeated, at a fraction of
            // the work.
            const uint32_t* from = source_row(tap.first);
            if (tap.weight != 0) {
                blend_row(from, source_row(tap.second), tap.weight, blended_source_.data(),
                          blended_source_.size());
                from = blended_source_.data();
            }
            repeat_row(from, picture_part);
        } else if (tap.weight == 0) {
            copy_pixels(stretched(picture, tap.first, -1), picture_part, width);
        } else {
            const uint32_t* first = stretched(picture, tap.first, -1);
            const uint32_t* second = stretched(picture, tap.second, tap.first);
            blend_row(first, second, tap.weight, picture_part, width);
        }
        previous = picture_part;
        previous_tap = tap;
    }
}

}  // namespace lanterns::present
