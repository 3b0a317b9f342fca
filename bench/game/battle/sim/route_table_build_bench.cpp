// The route tables' build on a map of all 128 nodes, each with its eight
// neighbours: one step of the algorithm worker (at most 16 settled nodes
// of one source) must stay a small share of a frame, and the full build
// of the battle's preparation runs up to four times before a battle.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/route_table_build.h"

namespace {

constexpr int32_t kBenchMapWide = 16;

std::unique_ptr<BattleDataBlock> MakeFullMap() {
  auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    BattleRouteNodeRecord& node = block->routeNodes[n];
    node.position[0] = static_cast<float>(n % kBenchMapWide) * 1000.0f + 500.0f;
    node.position[2] = static_cast<float>(n / kBenchMapWide) * 1000.0f + 500.0f;
    int32_t slot = 0;
    for (int32_t dz = -1; dz <= 1; ++dz) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t x = n % kBenchMapWide + dx;
        const int32_t z = n / kBenchMapWide + dz;
        if ((dx == 0 && dz == 0) || x < 0 || x >= kBenchMapWide || z < 0 || z >= kBattleRouteNodes / kBenchMapWide) {
          continue;
        }
        uint8_t* link = node.links[slot++];
        link[0] = static_cast<uint8_t>(z * kBenchMapWide + x);
        link[2] = link[3] = 2;
      }
    }
  }
  return block;
}

void BM_RouteBuildStep(benchmark::State& state) {
  auto block = MakeFullMap();
  RouteBuildState routes{};
  RestartRouteTableBuild(&routes);
  for (auto _ : state) {
    if (IsRouteTableBuildComplete(&routes)) RestartRouteTableBuild(&routes);
    StepRouteTableBuild(block.get(), &routes);
    benchmark::DoNotOptimize(routes.columnStart);
  }
}
BENCHMARK(BM_RouteBuildStep);

void BM_RouteFullBuild(benchmark::State& state) {
  auto block = MakeFullMap();
  RouteBuildState routes{};
  for (auto _ : state) {
    RebuildRouteTables(block.get(), &routes);
    benchmark::DoNotOptimize(block->routeNodes[0].rows[0][127]);
  }
}
BENCHMARK(BM_RouteFullBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
