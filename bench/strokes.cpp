// The stroke part's frame step (blur, decay, show) beside a plain memcpy of
// one frame in the same run, and drawing one typical stroke.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/host.h"
#include "machine/machine.h"
#include "strokes/strokes.h"

namespace {

using lanterns::strokes::StrokeRecord;

void BM_StrokesFrameStep(benchmark::State& state) {
    lanterns::machine::Machine machine;
    lanterns::common::Host host(machine);
    lanterns::strokes::StrokesRun run(host);
    const lanterns::strokes::Canvas canvas = run.canvas();
    for (size_t i = 0; i < canvas.size(); ++i) canvas[i] = static_cast<uint8_t>(i * 37 + i / 320);
    for (auto _ : state) {
        run.frame_step();
        benchmark::DoNotOptimize(machine.vga_memory());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StrokesFrameStep);

// The same 64000 bytes between the same two buffers as the frame step's show,
// so that both see the same placement in memory (the string copy of some
// processors is much slower when source and destination lie a few bytes apart
// modulo 4096, as two blocks allocated one after the other can).
void BM_MemcpyFrame(benchmark::State& state) {
    lanterns::machine::Machine machine;
    lanterns::common::Host host(machine);
    lanterns::strokes::StrokesRun run(host);
    for (auto _ : state) {
        std::memcpy(machine.vga_memory(), run.output(), 64000);
        benchmark::DoNotOptimize(machine.vga_memory());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// A 96-pixel forward gradient in the middle of the effect window.
void BM_DrawStroke(benchmark::State& state) {
    std::vector<uint8_t> canvas(lanterns::strokes::kCanvasBytes);
    const StrokeRecord record{.offset = 100 * 320 + 100,
                              .count = 96,
                              .colour_step = 0,
                              .fraction_add = 3,
                              .fraction_limit = 5,
                              .start_colour = 10,
                              .direction = 1};
    for (auto _ : state) {
        lanterns::strokes::draw_stroke(lanterns::strokes::Canvas(canvas.data(), canvas.size()),
                                       record);
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawStroke);

}  // namespace
