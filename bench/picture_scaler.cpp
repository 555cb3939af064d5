// The window's processor-side scaling: one latched picture into a 960x720
// window (the default size on a 1280x1024 screen) and into 1920x1080, each
// beside a memset of the same output.
#include <benchmark/benchmark.h>

#include <cstring>

#include "present/picture_scaler.h"

namespace {

using lanterns::present::ArgbPicture;
using lanterns::present::Scaling;

void scale_picture(benchmark::State& state) {
    const int output_width = static_cast<int>(state.range(0));
    const int output_height = static_cast<int>(state.range(1));
    ArgbPicture picture{320, 200, std::vector<uint32_t>(64000)};
    for (uint32_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = 0xFF000000u | (i * 2654435761u);
    const auto layout =
        lanterns::present::layout_screen(output_width, output_height, 320, 200, Scaling::sharp);
    std::vector<uint32_t> output(static_cast<size_t>(output_width) * output_height);
    lanterns::present::PictureScaler scaler;
    for (auto _ : state) {
        scaler.scale(picture, layout, output.data(), output_width, output_height, output_width);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(scale_picture)->Args({960, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void memset_output(benchmark::State& state) {
    std::vector<uint32_t> output(static_cast<size_t>(state.range(0)) * state.range(1));
    for (auto _ : state) {
        std::memset(output.data(), 0x40, output.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memset_output)->Args({960, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
