// The whole-frame copy and the lenses' window copy to VGA memory, each beside
// a plain memcpy of the same bytes. The memcpy's destination sits 64 bytes off
// the source's offset within a page, as VGA memory does inside the machine:
// copies between equal page offsets take a slow path of the C library's
// memcpy (about 15 times slower here) that would make an unfair baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/frame.h"
#include "machine/machine.h"

namespace {

using lanterns::machine::Machine;

std::vector<uint8_t> test_frame() {
    std::vector<uint8_t> frame(65536);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
    return frame;
}

void BM_ShowWholeFrame(benchmark::State& state) {
    Machine machine;
    const std::vector<uint8_t> frame = test_frame();
    for (auto _ : state) {
        lanterns::common::show_whole_frame(machine, lanterns::common::frame_view(frame.data()));
        benchmark::DoNotOptimize(machine.vga_memory());
    }
}
BENCHMARK(BM_ShowWholeFrame);

void BM_MemcpyWholeFrame(benchmark::State& state) {
    const std::vector<uint8_t> frame = test_frame();
    std::vector<uint8_t> vga(65536 + 64);
    for (auto _ : state) {
        std::memcpy(vga.data() + 64, frame.data(), 64000);
        benchmark::DoNotOptimize(vga.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyWholeFrame);

void BM_ShowWindow(benchmark::State& state) {
    Machine machine;
    const std::vector<uint8_t> frame = test_frame();
    for (auto _ : state) {
        lanterns::common::show_window(machine, lanterns::common::frame_view(frame.data()), 13831,
                                      36664);
        benchmark::DoNotOptimize(machine.vga_memory());
    }
}
BENCHMARK(BM_ShowWindow);

void BM_MemcpyWindow(benchmark::State& state) {
    const std::vector<uint8_t> frame = test_frame();
    std::vector<uint8_t> vga(65536 + 64);
    for (auto _ : state) {
        std::memcpy(vga.data() + 64 + 13831, frame.data() + 13831, 36664);
        benchmark::DoNotOptimize(vga.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyWindow);

}  // namespace
