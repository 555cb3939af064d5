// The player's music: one second of the bundled tune rendered (the show's
// sound must come many times faster than real time, since recordings never
// sleep), the same second followed for its ticks only, and the opening with
// music against the silent player.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "player/music_song.h"
#include "player/resident_player.h"
#include "player/tune/bundled_tune.h"
#include "textscreens/opening.h"

namespace {

using namespace lanterns;

std::vector<uint8_t> tune_bytes() {
    const auto tune = player::tune::bundled_tune();
    return {tune.begin(), tune.end()};
}

// The bundled tune, which the player always reads.
player::MusicSource tune_source() {
    auto source = player::MusicSource::open(tune_bytes(), "the bundled tune");
    if (!source) throw std::logic_error(source.error());
    return std::move(*source);
}

void render_one_second(benchmark::State& state, player::Mixing mixing) {
    player::MusicSource source = tune_source();
    source.set_mixing(mixing);
    std::vector<float> second(2 * player::kSampleRateHz);
    // Past the quiet start, into the body where every channel plays.
    for (int i = 0; i < 40; ++i) source.render(second);
    for (auto _ : state) {
        source.render(second);
        benchmark::DoNotOptimize(second.data());
    }
}

void BM_RenderOneSecondOfTheTune(benchmark::State& state) {
    render_one_second(state, player::Mixing::mix);
}
BENCHMARK(BM_RenderOneSecondOfTheTune)->Unit(benchmark::kMillisecond);

void BM_FollowOneSecondOfTheTune(benchmark::State& state) {
    render_one_second(state, player::Mixing::timing_only);
}
BENCHMARK(BM_FollowOneSecondOfTheTune)->Unit(benchmark::kMillisecond);

void BM_OpeningWithMusic(benchmark::State& state) {
    for (auto _ : state) {
        machine::Machine machine;
        player::ResidentPlayer music_player(std::make_unique<player::MusicSong>(
            std::make_unique<player::MusicSource>(tune_source())));
        music_player.install(machine);
        benchmark::DoNotOptimize(textscreens::run_opening(machine));
    }
}
BENCHMARK(BM_OpeningWithMusic)->Unit(benchmark::kMillisecond);

void BM_OpeningSilent(benchmark::State& state) {
    for (auto _ : state) {
        machine::Machine machine;
        player::ResidentPlayer music_player;
        music_player.install(machine);
        benchmark::DoNotOptimize(textscreens::run_opening(machine));
    }
}
BENCHMARK(BM_OpeningSilent)->Unit(benchmark::kMillisecond);

}  // namespace
