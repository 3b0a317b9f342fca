// The actors' draw-list build and sort for a full drawable list (1,350
// models) in two views per frame: BeginActorDrawFrame, then
// DrawActorsForView for view 0 and view 1, each model handing one node of
// three meshes keyed by its view depth to its list. Against it, std::sort
// of the same (shader slot, depth) keys, one per mesh, per view.
//
// Counters: ns_per_drawable (per model and frame, both views) of the list
// build and of the plain sort, their ratio (lists / sort), and the meshes
// placed in the lists (8,100 when every model reached both views).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_frame_block.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr int32_t kDrawables = kDrawableLimit;
constexpr int32_t kMeshesPerModel = 3;

class BenchDrawModel : public CActModuleModelBase {
 public:
  void Place(int32_t i, uint32_t seed) {
    status = &ownStatus;
    ownStatus.index = i;
    category = i % 6;
    rim = (i % 7) == 0;
    translucentView = (i % 20) == 0 ? (i / 20) % 2 : -1;
    for (int32_t v = 0; v < 2; ++v) {
      seed = seed * 1664525u + 1013904223u;
      depth[v] = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) * 30000.0f;
    }
    for (int32_t m = 0; m < kMeshesPerModel; ++m) meshes[m].materialIndex = static_cast<int16_t>((i * 3 + m * 11) % 83);
  }
  bool IsLoaded() override { return true; }
  bool IsTranslucentInView(int32_t view) override { return view == translucentView; }
  bool HasRimLight() override { return rim; }
  void DrawInView(int32_t view, CSceneCoordinatorTemplate* list) override {
    PrimSetNode* node = list->TakeNode();
    if (node == nullptr) return;
    node->meshes = meshes;
    node->meshCount = kMeshesPerModel;
    node->opaqueCount = 2;
    node->drawMode = kPrimDrawSplit;
    list->AddDepthNode(node, depth[view]);
  }

  CActModuleStatusBase ownStatus;
  PrimMesh meshes[kMeshesPerModel];
  float depth[2] = {};
  bool rim = false;
  int32_t translucentView = -1;
};

struct SortKey {
  uint32_t slot;
  float depth;
  bool operator<(const SortKey& other) const {
    return slot != other.slot ? slot < other.slot : depth < other.depth;
  }
};

void BM_ActorDrawListsAgainstStdSort(benchmark::State& state) {
  TestAllocator allocator;
  auto set = std::make_unique<ActorDrawSet>();
  CreateActorCommandBuffer(set.get(), &allocator);
  std::vector<BenchDrawModel> models(kDrawables);
  std::vector<CActModuleModelBase*> drawables(kDrawables + 1, nullptr);
  for (int32_t i = 0; i < kDrawables; ++i) {
    models[i].Place(i, 0x9E3779B9u * static_cast<uint32_t>(i + 1));
    drawables[i] = &models[i];
  }
  std::vector<SortKey> keys;
  keys.reserve(kDrawables * kMeshesPerModel);

  double listNanos = 0.0;
  double sortNanos = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BeginActorDrawFrame(set.get(), drawables.data());
    DrawActorsForView(set.get(), drawables.data(), 0);
    DrawActorsForView(set.get(), drawables.data(), 1);
    const auto middle = std::chrono::steady_clock::now();
    for (int32_t v = 0; v < 2; ++v) {
      keys.clear();
      for (const BenchDrawModel& model : models) {
        for (const PrimMesh& mesh : model.meshes) {
          keys.push_back(SortKey{static_cast<uint32_t>(mesh.materialIndex), model.depth[v]});
        }
      }
      std::sort(keys.begin(), keys.end());
      benchmark::DoNotOptimize(keys.data());
    }
    const auto end = std::chrono::steady_clock::now();
    listNanos += std::chrono::duration<double, std::nano>(middle - start).count();
    sortNanos += std::chrono::duration<double, std::nano>(end - middle).count();
    benchmark::DoNotOptimize(set->lists.List(0, 0)->entries);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns_per_drawable"] = listNanos / frames / kDrawables;
  state.counters["sort_ns_per_drawable"] = sortNanos / frames / kDrawables;
  state.counters["ratio"] = sortNanos > 0.0 ? listNanos / sortNanos : 0.0;
  // Every mesh of every model reached a list of each view.
  uint32_t placed = 0;
  for (int32_t v = 0; v < 2; ++v) {
    for (int32_t k = 0; k < kActorListsPerView; ++k) {
      placed += set->lists.List(v, k)->opaqueTotal + set->lists.List(v, k)->translucentTotal;
    }
  }
  state.counters["meshes_placed"] = placed;
  ReleaseActorViewBuffers(set.get());
}
BENCHMARK(BM_ActorDrawListsAgainstStdSort)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
