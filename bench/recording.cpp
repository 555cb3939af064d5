// What one recorded refresh costs besides the encoder: painting a latched
// mode 13h image into a 1600x1200 frame, as 4:2:0 planes and as RGB.
#include <benchmark/benchmark.h>

#include <vector>

#include "frontend/video_picture.h"

namespace {

using namespace lanterns;

machine::LatchedImage busy_image() {
    machine::LatchedImage image;
    image.mode = machine::VideoMode::graphics320x200;
    for (int i = 0; i < machine::kScreenBytes; ++i)
        image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (int i = 0; i < 768; ++i) image.dac6[i] = static_cast<uint8_t>(i * 5 % 64);
    return image;
}

void BM_PaintYuv420Frame(benchmark::State& state) {
    const machine::LatchedImage image = busy_image();
    frontend::FramePainter painter(1600, 1200);
    std::vector<uint8_t> luma(1600 * 1200), cb(800 * 600), cr(800 * 600);
    for (auto _ : state) {
        painter.paint_yuv420_bt709(image, {luma.data(), 1600}, {cb.data(), 800}, {cr.data(), 800});
        benchmark::DoNotOptimize(luma.data());
    }
}
BENCHMARK(BM_PaintYuv420Frame);

void BM_PaintRgbFrame(benchmark::State& state) {
    const machine::LatchedImage image = busy_image();
    frontend::FramePainter painter(1600, 1200);
    std::vector<uint8_t> rgb(1600 * 1200 * 3);
    for (auto _ : state) {
        painter.paint_rgb24(image, {rgb.data(), 1600 * 3});
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_PaintRgbFrame);

}  // namespace
