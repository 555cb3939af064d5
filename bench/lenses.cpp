// The lenses' per-frame work, each beside a plain memcpy of 64000 bytes in
// the same run: one lens frame (both tables and the window copy), the two
// tables alone, one step of the closing smear, and building both tables.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/frame.h"
#include "lenses/closing_smear.h"
#include "lenses/lens_scene.h"
#include "lenses/lens_table.h"
#include "machine/machine.h"

namespace {

using namespace lanterns;

std::vector<uint8_t> tiled_picture() {
    std::vector<uint8_t> tiled(lenses::kTiledPictureBytes);
    for (size_t i = 0; i < tiled.size(); ++i) tiled[i] = static_cast<uint8_t>(i * 7 + i / 1280);
    return tiled;
}

// The reference copy's source and destination lie 2048 bytes apart modulo
// 4096. With a destination just past its source modulo a page (as two
// 65536-byte buffers allocated back to back are), the library copy runs
// many times slower on some processors and would flatter what is compared
// with it.
void BM_Memcpy64000(benchmark::State& state) {
    std::vector<uint8_t> buffer(2 * 65536 + 4096);
    uint8_t* source = buffer.data();
    uint8_t* destination = buffer.data() + 65536 + 2048;
    std::memset(source, 7, 64000);
    for (auto _ : state) {
        std::memcpy(destination, source, 64000);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy64000);

// The frames move the origins as the scene does, so the picture lines that a
// frame reads are the ones the frame before it read, give or take a few rows.
void BM_LensTables(benchmark::State& state) {
    const std::vector<uint8_t> tiled = tiled_picture();
    std::vector<uint8_t> work_frame(lenses::kWorkFrameBlockBytes, lenses::kBackgroundColour);
    lenses::LensScene scene;
    for (auto _ : state) {
        scene.draw(tiled.data(), work_frame.data());
        scene.advance();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LensTables);

void BM_LensFrame(benchmark::State& state) {
    machine::Machine machine;
    const std::vector<uint8_t> tiled = tiled_picture();
    std::vector<uint8_t> work_frame(lenses::kWorkFrameBlockBytes, lenses::kBackgroundColour);
    lenses::LensScene scene;
    for (auto _ : state) {
        scene.draw(tiled.data(), work_frame.data());
        common::show_window(machine, common::frame_view(work_frame.data()),
                            lenses::kWindowStartOffset, lenses::kWindowBytes);
        scene.advance();
    }
}
BENCHMARK(BM_LensFrame);

// The steps cycle through all 159 column pairs, so this is the mean step.
void BM_SmearStep(benchmark::State& state) {
    machine::Machine machine;
    std::vector<uint8_t> work_frame(lenses::kWorkFrameBlockBytes, lenses::kBackgroundColour);
    int step = 0;
    for (auto _ : state) {
        const auto column = static_cast<uint16_t>(318 - 2 * step);
        lenses::smear_pass(work_frame.data(), column);
        lenses::smear_pass(work_frame.data(), column - 1);
        common::show_window(machine, common::frame_view(work_frame.data()),
                            lenses::kWindowStartOffset, lenses::kWindowBytes);
        step = (step + 1) % 159;
    }
}
BENCHMARK(BM_SmearStep);

void BM_BuildBothTables(benchmark::State& state) {
    for (auto _ : state) {
        const lenses::LensTable left(lenses::kLeftLens);
        const lenses::LensTable right(lenses::kRightLens);
        benchmark::DoNotOptimize(&left);
        benchmark::DoNotOptimize(&right);
    }
}
BENCHMARK(BM_BuildBothTables)->Unit(benchmark::kMillisecond);

}  // namespace
