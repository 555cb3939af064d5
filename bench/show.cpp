// The whole show headless with the bundled data, as `lanterns show
// --headless` plays it, with its digests and without, beside its floor: a copy of a frame (64000
// bytes) and of a palette (768 bytes) for each refresh the show latches, which is the least any run
// of the show could do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "apps/play_command.h"
#include "apps/sample_lookup.h"
#include "player/music_song.h"
#include "run/play_options.h"
#include "run/program_table.h"
#include "run/run_builder.h"

namespace {

using namespace lanterns;

run::PlayOptions headless_show() {
    run::PlayOptions options;
    options.whole_show = true;
    options.headless = true;
    options.data_dir = apps::bundled_sample_folder();
    return options;
}

// The refreshes the show latches, counted as the progress bar counts them.
uint64_t show_refreshes() {
    run::RunSettings settings;
    for (const run::Program& program : run::show_programs()) settings.programs.push_back(&program);
    settings.machine.current_directory = apps::bundled_sample_folder();
    auto song = player::load_music_song(std::nullopt);
    return run::count_refreshes(settings, song ? std::move(*song) : nullptr);
}

void BM_HeadlessShow(benchmark::State& state) {
    const run::PlayOptions options = headless_show();
    for (auto _ : state) benchmark::DoNotOptimize(apps::play(options));
}
BENCHMARK(BM_HeadlessShow)->Unit(benchmark::kMillisecond);

// As `--digests` plays it, and the page's check mode: a SHA-1 of each image
// that differs from the one before.
void BM_HeadlessShowWithDigests(benchmark::State& state) {
    run::PlayOptions options = headless_show();
    options.digests_path = "/dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(apps::play(options));
}
BENCHMARK(BM_HeadlessShowWithDigests)->Unit(benchmark::kMillisecond);

void BM_FloorOfTheShow(benchmark::State& state) {
    const uint64_t refreshes = show_refreshes();
    // Source and destinations apart by more than a page's worth of offset,
    // so that the copies take libc's fast path (see frame_copy.cpp).
    std::vector<uint8_t> frame(64000 + 768);
    std::vector<uint8_t> screen(65536 + 64 + 1024);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state) {
        for (uint64_t k = 0; k < refreshes; ++k) {
            std::memcpy(screen.data() + 64, frame.data(), 64000);
            std::memcpy(screen.data() + 65536 + 64, frame.data() + 64000, 768);
            benchmark::ClobberMemory();
        }
    }
    state.counters["refreshes"] = static_cast<double>(refreshes);
}
BENCHMARK(BM_FloorOfTheShow)->Unit(benchmark::kMillisecond);

}  // namespace
