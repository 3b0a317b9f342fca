// Registering 100,000 draw items at random depths into a display list with
// 4,096 buckets, then chaining and building the frame, against sorting the
// same items by depth with std::sort.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/scene/camera.h"
#include "tests/support/test_allocator.h"

namespace {

// Both benchmarks draw the same depths from one fixed seed and report items per second, so their
// rates can be compared directly. The list side opens a frame, registers each depth with one
// shared command, ends the frame and then marks it free by hand. The sort side refills an array
// and sorts it with the greatest depth first.
constexpr uint32_t kItems = 100000;
constexpr uint32_t kBuckets = 4096;

std::vector<float> RandomDepths() {
  // The fixed seed gives each call the same sequence, so the list and the sort work on identical
  // depths.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> depth(0.002f, 0.99f);
  std::vector<float> depths(kItems);
  for (float& d : depths) d = depth(random);
  return depths;
}

void BM_DisplayListRegisterAndChain(benchmark::State& state) {
  BenchGfxDevice base("EffectListBench");
  if (base.device() == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  TestAllocator allocator;
  hxgl::CDX9EffectDisplayList* list = hxgl::CDX9EffectDisplayList::Create(4, base.device(), kBuckets, kItems, &allocator);
  if (list == nullptr) {
    state.SkipWithError("no list");
    return;
  }
  hxgl::CCamera camera;
  camera.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0, 1.0f, 1.0f, 1000.0f, 1.0f, 0);
  const std::vector<float> depths = RandomDepths();
  // Code 7 draws nothing: the frame build measures the walk only.
  hxgl::ParticleDrawCommand nothing{};
  nothing.Code = 7;
  hxgl::EffectRenderContext context;
  hxgl::EffectRenderContext::Init(&context, nullptr);
  for (auto _ : state) {
    list->BeginFrame(1, &camera.params);
    for (float d : depths) list->Register(&nothing, d, nullptr);
    list->EndFrame(&context);
    // Nothing in this loop draws the finished frame, so the loop sets its state back to free
    // itself before the next pass calls BeginFrame.
    list->CurrentFrame()->state.store(hxgl::DLF_FREE);
    benchmark::DoNotOptimize(list->GetChain());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  list->Release();
}
BENCHMARK(BM_DisplayListRegisterAndChain)->Unit(benchmark::kMillisecond);

struct SortedItem {
  void* item;
  float depth;
};

void BM_StdSortByDepth(benchmark::State& state) {
  const std::vector<float> depths = RandomDepths();
  hxgl::ParticleDrawCommand nothing{};
  std::vector<SortedItem> items(kItems);
  for (auto _ : state) {
    // The array is refilled in registration order on each pass, since the sort leaves it ordered
    // and a second pass would then time already sorted input.
    for (uint32_t i = 0; i < kItems; ++i) items[i] = {&nothing, depths[i]};
    std::sort(items.begin(), items.end(), [](const SortedItem& a, const SortedItem& b) { return a.depth > b.depth; });
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdSortByDepth)->Unit(benchmark::kMillisecond);

}  // namespace
