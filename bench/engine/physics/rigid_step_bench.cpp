// Frames of Collide + DeliverResults + Simulate with the game's settings,
// sleeping off: a settled pile of 63 boxes (the game's dynamic limit) on
// the grid floor and a 10-box stack on a flat height field, each against
// the same bodies in free flight (no floor, bodies apart: the world pass,
// prediction, integration and write-back only). Counters give the ratio to
// free flight, microseconds per body and per contact row, and the pairs,
// constraints, rows, islands and physics allocations of a step.
//
// The threaded runs take the parallel block solver with 1, 2 and 4 workers
// per pool against the sequential island path (worker count 0): the ratio,
// the waves, blocks and jobs of a round, and the kick-to-done time of an
// empty round of the solver pool.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/physics/rigid/phys_block_solver.h"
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

std::unique_ptr<physbuild::PhysTestWorld> BuildWorld(RigidBenchScene scene, bool freeFlight, int32_t workers = 0) {
  auto world = std::make_unique<physbuild::PhysTestWorld>(false, workers);
  if (!world->Ok()) return nullptr;
  if (!freeFlight) {
    // The pile spreads past a 160-unit floor: twice as wide keeps it all.
    const bool floor =
        scene == kPile ? world->AddGridFloor(16, 20.0f) != nullptr : world->AddHeightFieldPlane() != nullptr;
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

// Seconds per frame of the scene on the sequential island path.
double IslandPathSeconds(RigidBenchScene scene) {
  std::unique_ptr<physbuild::PhysTestWorld> world = BuildWorld(scene, false, 0);
  if (world == nullptr) return 0.0;
  constexpr int kFrames = 100;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kFrames; ++k) world->Frame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

// Microseconds from a kick of the solver pool with nothing queued to the
// end of its wait on all done events.
double EmptyRoundMicroseconds(hxgl::PhysIslandSolver* solver) {
  constexpr int kRounds = 1000;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kRounds; ++k) {
    hxgl::KickPool(&solver->dispatcher.solverPool);
    hxgl::WaitPool(&solver->dispatcher.solverPool);
  }
  return 1e6 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

void RigidThreaded(benchmark::State& state, RigidBenchScene scene) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  std::unique_ptr<physbuild::PhysTestWorld> world = BuildWorld(scene, false, workers);
  if (world == nullptr) {
    state.SkipWithError("the scene could not be built");
    return;
  }
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ok = world->Frame() && ok;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) state.SkipWithError("a step failed");
  const double perFrame = seconds / static_cast<double>(state.iterations());
  state.counters["workers"] = workers;
  if (workers > 0) {
    hxgl::PhysIslandSolver* solver = &world->Scene()->graph->solver;
    state.counters["waves"] = solver->waveCount;
    state.counters["blocks"] = solver->blocks.count;
    state.counters["block_jobs_per_round"] =
        solver->waveCount > 0 ? static_cast<double>(solver->blocks.count) / solver->waveCount : 0.0;
    state.counters["batch_jobs_per_round"] = solver->batches.count;
    state.counters["empty_round_us"] = EmptyRoundMicroseconds(solver);
  }
  world.reset();
  const double islands = IslandPathSeconds(scene);
  state.counters["ratio_to_island_path"] = islands > 0.0 ? perFrame / islands : 0.0;
}

void BM_RigidPile(benchmark::State& state) { RigidStep(state, kPile, false); }
void BM_RigidPileFreeFlight(benchmark::State& state) { RigidStep(state, kPile, true); }
void BM_RigidStack(benchmark::State& state) { RigidStep(state, kStack, false); }
void BM_RigidStackFreeFlight(benchmark::State& state) { RigidStep(state, kStack, true); }

void BM_RigidPileThreaded(benchmark::State& state) { RigidThreaded(state, kPile); }
void BM_RigidStackThreaded(benchmark::State& state) { RigidThreaded(state, kStack); }

BENCHMARK(BM_RigidPile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidPileThreaded)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidStackThreaded)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidPileFreeFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidStack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RigidStackFreeFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
