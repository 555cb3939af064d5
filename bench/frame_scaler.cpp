// A 1080p frame of video (4:2:0) brought down to the working size (853x480)
// and converted to RGB: by our own scaler (tools/frame_scaler.h), and by
// swscale's area averaging to RGBA, which the clip decoder used before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "tools/frame_scaler.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Planes of a moving gradient with noise, as a camera's would be.
struct Planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> cb = std::vector<uint8_t>(kWidth * kHeight / 4);
    std::vector<uint8_t> cr = std::vector<uint8_t>(kWidth * kHeight / 4);
    Planes() {
        uint32_t seed = 7;
        for (size_t i = 0; i < y.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            y[i] = static_cast<uint8_t>(16 + (i % kWidth) / 9 + (seed >> 28));
        }
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = static_cast<uint8_t>(100 + i % 50);
            cr[i] = static_cast<uint8_t>(150 - i % 40);
        }
    }
};

void frame_scaler(benchmark::State& state) {
    const Planes planes;
    lanterns::tools::FrameScaler scaler;
    const lanterns::tools::YuvFrame frame{
        kWidth,     kHeight,          1,         1, planes.y.data(), kWidth, planes.cb.data(),
        kWidth / 2, planes.cr.data(), kWidth / 2};
    const lanterns::tools::FrameSize size = lanterns::tools::working_size(kWidth, kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(scaler.scale(frame, size).data);
}
BENCHMARK(frame_scaler)->Unit(benchmark::kMillisecond);

void swscale_area(benchmark::State& state) {
    const Planes planes;
    const lanterns::tools::FrameSize size = lanterns::tools::working_size(kWidth, kHeight);
    SwsContext* context =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, size.width, size.height,
                       AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgba(static_cast<size_t>(size.width) * size.height * 4);
    const uint8_t* in[4] = {planes.y.data(), planes.cb.data(), planes.cr.data(), nullptr};
    const int in_strides[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    uint8_t* out[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int out_strides[4] = {size.width * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, in, in_strides, 0, kHeight, out, out_strides);
        benchmark::DoNotOptimize(rgba.data());
    }
    sws_freeContext(context);
}
BENCHMARK(swscale_area)->Unit(benchmark::kMillisecond);

}  // namespace
