// What one recorded refresh costs besides the encoder: painting a latched
// mode 13h image into a 1600x1200 frame, as 4:2:0 planes and as RGB; a
// picture of every pixel different and one of flat areas, as the show's
// pictures mostly are; and a 2880x2160 frame through the sharp scaling.
#include <benchmark/benchmark.h>

#include <vector>

#include "present/video_picture.h"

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

machine::LatchedImage flat_image() {
    machine::LatchedImage image = busy_image();
    for (int i = 0; i < machine::kScreenBytes; ++i)
        image.pixels[i] = static_cast<uint8_t>(i % 320 / 24 + i / 320 / 16 * 13);
    return image;
}

void paint_yuv420(benchmark::State& state, const machine::LatchedImage& image, int width,
                  int height) {
    present::FramePainter painter(width, height);
    std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
    std::vector<uint8_t> cb(luma.size() / 4), cr(luma.size() / 4);
    for (auto _ : state) {
        painter.paint_yuv420_bt709(image, {luma.data(), width}, {cb.data(), width / 2},
                                   {cr.data(), width / 2});
        benchmark::DoNotOptimize(luma.data());
    }
}

void BM_PaintYuv420Frame(benchmark::State& state) {
    paint_yuv420(state, busy_image(), 1600, 1200);
}
BENCHMARK(BM_PaintYuv420Frame);

void BM_PaintYuv420FlatFrame(benchmark::State& state) {
    paint_yuv420(state, flat_image(), 1600, 1200);
}
BENCHMARK(BM_PaintYuv420FlatFrame);

void BM_PaintYuv420Sharp2880x2160(benchmark::State& state) {
    paint_yuv420(state, flat_image(), 2880, 2160);
}
BENCHMARK(BM_PaintYuv420Sharp2880x2160);

void BM_PaintRgbFrame(benchmark::State& state) {
    const machine::LatchedImage image = busy_image();
    present::FramePainter painter(1600, 1200);
    std::vector<uint8_t> rgb(1600 * 1200 * 3);
    for (auto _ : state) {
        painter.paint_rgb24(image, {rgb.data(), 1600 * 3});
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_PaintRgbFrame);

}  // namespace
