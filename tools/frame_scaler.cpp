#include "tools/frame_scaler.h"

#include <algorithm>

namespace lanterns::tools {

namespace {

constexpr uint32_t kDownTotal = 1u << 16;
constexpr uint32_t kAcrossTotal = 1u << 15;

// Which source pixels lie under each of `to` outputs spread over `from`
// sources, and by how much, in 1/`total`.
struct AreaWeights {
    std::vector<int> first;       // the first source under each output
    std::vector<int> taps_start;  // where its weights start in `weights`
    std::vector<uint32_t> weights;

    AreaWeights(int from, int to, uint32_t total) {
        // In units of 1/(from x to): output i spans [i x from, (i+1) x from),
        // source j spans [j x to, (j+1) x to); each output spans `from`.
        const int64_t source = from, dest = to;
        for (int64_t i = 0; i < dest; ++i) {
            const int64_t start = i * source, end = (i + 1) * source;
            const int64_t j_first = start / dest, j_last = (end - 1) / dest;
            first.push_back(static_cast<int>(j_first));
            taps_start.push_back(static_cast<int>(weights.size()));
            uint32_t given = 0;
            size_t largest = weights.size();
            int64_t largest_overlap = -1;
            for (int64_t j = j_first; j <= j_last; ++j) {
                const int64_t overlap = std::min((j + 1) * dest, end) - std::max(j * dest, start);
                if (overlap > largest_overlap) {
                    largest_overlap = overlap;
                    largest = weights.size();
                }
                const auto weight = static_cast<uint32_t>(overlap * total / source);
                weights.push_back(weight);
                given += weight;
            }
            // What the rounding down left goes to the source most under it.
            weights[largest] += total - given;
        }
        taps_start.push_back(static_cast<int>(weights.size()));
    }

    int taps(int output) const { return taps_start[output + 1] - taps_start[output]; }
    const uint32_t* of(int output) const { return weights.data() + taps_start[output]; }
};

uint8_t clamped(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

FrameSize working_size(int width, int height) {
    const int shorter = std::min(width, height);
    if (shorter <= kWorkingSide) return {width, height};
    // round(side x kWorkingSide / shorter), half up, in whole numbers.
    const auto scaled = [shorter](int side) {
        return std::max(1, static_cast<int>((int64_t{2} * side * kWorkingSide + shorter) /
                                            (int64_t{2} * shorter)));
    };
    return {scaled(width), scaled(height)};
}

void FrameScaler::resample(const Plane& plane, FrameSize size, std::vector<uint8_t>& out) {
    // Down first, over whole source rows (which vectorises), then across
    // the fewer rows that come out.
    const AreaWeights down(plane.height, size.height, kDownTotal);
    const AreaWeights across(plane.width, size.width, kAcrossTotal);
    const auto source_width = static_cast<size_t>(plane.width);
    const auto width = static_cast<size_t>(size.width);
    sums_.resize(source_width);
    row_.resize(source_width);
    out.resize(width * static_cast<size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        std::fill(sums_.begin(), sums_.end(), 0u);
        const uint32_t* weights = down.of(y);
        for (int tap = 0, taps = down.taps(y); tap < taps; ++tap) {
            const uint8_t* source =
                plane.data + static_cast<size_t>(down.first[y] + tap) * plane.stride;
            const uint32_t weight = weights[tap];
            if (plane.step == 1) {
                for (size_t x = 0; x < source_width; ++x) sums_[x] += weight * source[x];
            } else {
                for (size_t x = 0; x < source_width; ++x)
                    sums_[x] += weight * source[x * static_cast<size_t>(plane.step)];
            }
        }
        for (size_t x = 0; x < source_width; ++x)
            row_[x] = static_cast<uint16_t>((sums_[x] + 128) >> 8);
        uint8_t* row = out.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < size.width; ++x) {
            const uint16_t* from = row_.data() + across.first[x];
            const uint32_t* across_weights = across.of(x);
            uint32_t sum = 0;
            for (int tap = 0, taps = across.taps(x); tap < taps; ++tap)
                sum += across_weights[tap] * from[tap];
            row[x] = static_cast<uint8_t>((sum + (1u << 22)) >> 23);
        }
    }
}

PixelView FrameScaler::scale(const YuvFrame& frame, FrameSize size) {
    const int chroma_width =
        (frame.width + (1 << frame.chroma_shift_x) - 1) >> frame.chroma_shift_x;
    const int chroma_height =
        (frame.height + (1 << frame.chroma_shift_y) - 1) >> frame.chroma_shift_y;
    resample({frame.y, frame.y_stride, 1, frame.width, frame.height}, size, y_);
    resample({frame.cb, frame.cb_stride, frame.chroma_step, chroma_width, chroma_height}, size,
             cb_);
    resample({frame.cr, frame.cr_stride, frame.chroma_step, chroma_width, chroma_height}, size,
             cr_);
    // BT.601 in 1/256: limited range takes luma from 16..235 and chroma
    // from 16..240, full range all of 0..255.
    const int luma_offset = frame.full_range ? 0 : 16;
    const int luma_gain = frame.full_range ? 256 : 298;
    const int red_cr = frame.full_range ? 359 : 409;
    const int green_cb = frame.full_range ? 88 : 100;
    const int green_cr = frame.full_range ? 183 : 208;
    const int blue_cb = frame.full_range ? 454 : 516;
    const size_t pixels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    rgb_.resize(pixels * 3);
    for (size_t at = 0; at < pixels; ++at) {
        const int luma = luma_gain * (y_[at] - luma_offset) + 128;
        const int cb = cb_[at] - 128, cr = cr_[at] - 128;
        rgb_[at * 3] = clamped((luma + red_cr * cr) >> 8);
        rgb_[at * 3 + 1] = clamped((luma - green_cb * cb - green_cr * cr) >> 8);
        rgb_[at * 3 + 2] = clamped((luma + blue_cb * cb) >> 8);
    }
    const double aspect = frame.pixel_aspect * (static_cast<double>(frame.width) / size.width) /
                          (static_cast<double>(frame.height) / size.height);
    return PixelView{size.width,  size.height, 3, static_cast<size_t>(size.width) * 3,
                     rgb_.data(), aspect};
}

}  // namespace lanterns::tools
