// One cube scene frame (its 36 glow lines, the sweep's erase line and the
// frame show's paint, copy and restore; the show's pause only moves the
// virtual clock and is left out) and one picture roller frame (200 scaled
// copies and the copy to VGA memory), each beside a memcpy of 64000 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/frame.h"
#include "machine/machine.h"
#include "vectors/glow_lines.h"
#include "vectors/picture_roller.h"
#include "vectors/vector_scenes.h"
#include "vectors/vertex_paths.h"

namespace {

using namespace lanterns;

// Copies between buffers whose distance modulo 4096 is near 0 run far slower.
double distance_mod_4096(const uint8_t* from, const uint8_t* to) {
    return static_cast<double>(
        (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) % 4096);
}

void BM_CubeSceneFrame(benchmark::State& state) {
    machine::Machine machine;
    std::vector<uint8_t> frame(65570, 1);
    std::vector<uint8_t> record_block(vectors::kPlotRecordBlockBytes);
    vectors::GlowPlotter plotter(frame, record_block.data(), vectors::kPlotRecordBlockBytes);
    const vectors::VertexPaths paths;
    vectors::SweepPoint sweep;
    int f = 0;
    for (auto _ : state) {
        plotter.clear_records();
        for (const vectors::Edge& edge : vectors::kCubeEdges) {
            const vectors::ScreenPoint a = paths.position(edge.from, f);
            const vectors::ScreenPoint b = paths.position(edge.to, f);
            plotter.glow_line(a.x, a.y, b.x, b.y);
        }
        plotter.erase_line(160, 100, sweep.x, sweep.y);
        sweep.step();
        plotter.paint(7);
        common::show_whole_frame(machine, common::frame_view(frame.data()));
        plotter.restore();
        benchmark::DoNotOptimize(machine.vga_memory());
        f = (f + 1) % vectors::kSceneFrames;
    }
    state.counters["vga_distance_mod_4096"] = distance_mod_4096(frame.data(), machine.vga_memory());
}
BENCHMARK(BM_CubeSceneFrame);

void BM_RollerFrame(benchmark::State& state) {
    machine::Machine machine;
    std::vector<uint8_t> frame(65570, 0);
    std::vector<uint8_t> picture(640 * 480);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 13 + i / 640);
    uint16_t base_row = 0;
    for (auto _ : state) {
        vectors::draw_roller_frame(frame.data(), picture.data(), base_row);
        common::show_whole_frame(machine, common::frame_view(frame.data()));
        benchmark::DoNotOptimize(machine.vga_memory());
        base_row = static_cast<uint16_t>((base_row + 2) % 480);
    }
    state.counters["vga_distance_mod_4096"] = distance_mod_4096(frame.data(), machine.vga_memory());
}
BENCHMARK(BM_RollerFrame);

// Source and destination 64512 bytes apart in one buffer: two separately
// allocated 64 KiB buffers may lie a multiple of 4096 bytes (give or take a
// few) apart, where the loads' aliasing of the stores slows the copy tenfold.
void BM_Memcpy64000(benchmark::State& state) {
    std::vector<uint8_t> buffer(64512 + 64000);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7);
    uint8_t* destination = buffer.data() + 64512;
    for (auto _ : state) {
        std::memcpy(destination, buffer.data(), 64000);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy64000);

}  // namespace
