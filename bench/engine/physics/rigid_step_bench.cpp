// Frames of Collide + DeliverResults + Simulate with the game's settings,
// sleeping off: a settled pile of 63 boxes (the game's dynamic limit) on
// the grid floor and a 10-box stack on a flat height field, each against
// the same bodies in free flight (no floor, bodies apart: the world pass,
// prediction, integration and write-back only). Counters give the ratio to
// free flight, microseconds per body and per contact row, and the pairs,
// constraints, rows, islands and physics allocations of a step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/physics/rigid/phys_island.h"
#include "tests/engine/physics/rigid/phys_scene_builder.h"

namespace {

using hxgl::S_VECTOR4;

enum RigidBenchScene { kPile, kStack };

constexpr int kPileBoxes = 63;
constexpr int kStackBoxes = 10;
constexpr int kSettleFrames = 300;

int BoxCount(RigidBenchScene scene) { return scene == kPile ? kPileBoxes : kStackBoxes; }

// Box k of the scene: the pile drops 4 x 4 columns of boxes in layers, the
// stack piles them straight up. `apart` spreads them so that none touch.
S_VECTOR4 BoxPlace(RigidBenchScene scene, int k, bool apart) {
  if (apart) return {-200.0f + 40.0f * static_cast<float>(k % 10), 500.0f, 40.0f * static_cast<float>(k / 10), 1.0f};
  if (scene == kStack) return {0.0f, 10.0f + 20.0f * static_cast<float>(k), 0.0f, 1.0f};
  return physbuild::PileBoxPlace(k);
}

std::unique_ptr<physbuild::PhysTestWorld> BuildWorld(RigidBenchScene scene, bool freeFlight) {
  auto world = std::make_unique<physbuild::PhysTestWorld>(false);
  if (!world->Ok()) return nullptr;
  if (!freeFlight) {
    const bool floor = scene == kPile ? world->AddGridFloor() != nullptr : world->AddHeightFieldPlane() != nullptr;
    if (!floor) return nullptr;
  }
  for (int k = 0; k < BoxCount(scene); ++k) {
    if (world->AddBox(BoxPlace(scene, k, freeFlight), 10.0f, 10.0f, 0.0f) == nullptr) return nullptr;
  }
  for (int k = 0; k < kSettleFrames; ++k) {
    if (!world->Frame()) return nullptr;
  }
  return world;
}

int32_t IslandRows(hxgl::CPhysScene* scene) {
  int32_t rows = 0;
  const hxgl::CPhysContactGraph* graph = scene->graph;
  for (int32_t k = 0; k < graph->islands.count; ++k) rows += hxgl::CountIslandRows(graph->islands.items[k]);
  return rows;
}

// Seconds per frame of the free-flight twin, timed by hand for the ratio.
double FreeFlightSeconds(RigidBenchScene scene) {
  std::unique_ptr<physbuild::PhysTestWorld> world = BuildWorld(scene, true);
  if (world == nullptr) return 0.0;
  constexpr int kFrames = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kFrames; ++k) world->Frame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

void RigidStep(benchmark::State& state, RigidBenchScene scene, bool freeFlight) {
  std::unique_ptr<physbuild::PhysTestWorld> world = BuildWorld(scene, freeFlight);
  if (world == nullptr) {
    state.SkipWithError("the scene could not be built");
    return;
  }
  const size_t allocationsBefore = world->PhysAllocator().Tags().size();
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ok = world->Frame() && ok;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) state.SkipWithError("a step failed");
  const double frames = static_cast<double>(state.iterations());
  const double perFrame = seconds / frames;
  hxgl::CPhysScene* physScene = world->Scene();
  const int32_t rows = IslandRows(physScene);
  state.counters["bodies"] = BoxCount(scene);
  state.counters["us_per_body"] = 1e6 * perFrame / BoxCount(scene);
  state.counters["us_per_row"] = rows > 0 ? 1e6 * perFrame / rows : 0.0;
  state.counters["pairs"] = physScene->graph->pairs.Count();
  state.counters["constraints"] = physScene->constraints.Count();
  state.counters["rows"] = rows;
  state.counters["islands"] = physScene->graph->islands.count;
  state.counters["allocs_per_step"] =
      static_cast<double>(world->PhysAllocator().Tags().size() - allocationsBefore) / frames;
  if (!freeFlight) {
    world.reset();
    const double free = FreeFlightSeconds(scene);
    state.counters["ratio_to_free_flight"] = free > 0.0 ? perFrame / free : 0.0;
  }
}

void BM_RigidPile(benchmark::State& state) { RigidStep(state, kPile, false); }
void BM_RigidPileFreeFlight(benchmark::State& state) { RigidStep(state, kPile, true); }
void BM_RigidStack(benchmark::State& state) { RigidStep(state, kStack, false); }
void BM_RigidStackFreeFlight(benchmark::State& state) { RigidStep(state, kStack, true); }

BENCHMARK(BM_RigidPile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidPileFreeFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidStack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidStackFreeFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
