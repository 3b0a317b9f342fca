// The menu background's advance runs on every message pass, also while a
// loading loop waits: with a full record of 300 pictures a pass must touch
// only the groups whose picture changes, not hide all of them again.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/app/menu_background_cycle.h"

namespace {

void BM_AdvanceFullCycle(benchmark::State& state) {
  auto cycle = std::make_unique<MenuBackgroundCycle>();
  // Groups without a picture: the advance's own work, no texture set-up.
  cycle->count = kMenuBackgroundPictures;
  cycle->flags = kMenuBackgroundActive;
  for (auto _ : state) {
    AdvanceMenuBackgroundCycle(cycle.get());
    benchmark::DoNotOptimize(cycle->phase);
  }
}
BENCHMARK(BM_AdvanceFullCycle);

}  // namespace

BENCHMARK_MAIN();
