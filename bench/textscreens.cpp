// The text screens on the virtual PC: one whole opening with its player, and
// the drawing of one full page without pauses.
#include <benchmark/benchmark.h>

#include "common/host.h"
#include "machine/machine.h"
#include "player/resident_player.h"
#include "textscreens/block_letters.h"
#include "textscreens/opening.h"

namespace {

using lanterns::machine::Machine;

void BM_OpeningWithPlayer(benchmark::State& state) {
    for (auto _ : state) {
        Machine machine;
        lanterns::player::ResidentPlayer player;
        player.install(machine);
        benchmark::DoNotOptimize(lanterns::textscreens::run_opening(machine));
    }
}
BENCHMARK(BM_OpeningWithPlayer)->Unit(benchmark::kMicrosecond);

void BM_ShowFullPage(benchmark::State& state) {
    Machine machine;
    lanterns::common::Host host(machine);
    lanterns::textscreens::BlockLetterScreen screen(host);
    screen.set_up_display();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            screen.show_page(" credits] code]]]]]]   pellmorfont]]]]]]   pellmor$", 0));
    }
}
BENCHMARK(BM_ShowFullPage);

}  // namespace
