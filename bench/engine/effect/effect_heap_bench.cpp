// The effect heap against the C library's malloc: a steady mix of frees and
// allocations of 1..16 KiB with 64 or 256 blocks live in a 16 MiB heap, the
// way particle groups take and return their storage.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/effect/effect_heap.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr uint32_t kHeapBytes = 16u << 20;

struct EffectBenchRandom {
  uint32_t state = 2463534242u;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

uint32_t RandomSize(EffectBenchRandom& rng) { return 1024 + rng.Next() % (15 * 1024 + 1); }

void BM_EffectHeapMix(benchmark::State& state) {
  const auto live = static_cast<size_t>(state.range(0));
  TestAllocator allocator;
  hxgl::EffectBlockHeader* root = hxgl::EffectHeap::Create(kHeapBytes, &allocator);
  EffectBenchRandom rng;
  std::vector<hxgl::EffectBlockHeader*> blocks(live);
  for (auto*& block : blocks) block = hxgl::EffectHeap::AllocBytes(root, RandomSize(rng));
  for (auto _ : state) {
    auto*& slot = blocks[rng.Next() % live];
    hxgl::EffectHeap::Free(slot);
    slot = hxgl::EffectHeap::AllocBytes(root, RandomSize(rng));
    benchmark::DoNotOptimize(slot);
  }
  state.counters["free_bytes"] = root->freeBytes;
  hxgl::EffectHeap::Destroy(root);
}

void BM_MallocMix(benchmark::State& state) {
  const auto live = static_cast<size_t>(state.range(0));
  EffectBenchRandom rng;
  std::vector<void*> blocks(live);
  for (void*& p : blocks) p = std::malloc(RandomSize(rng));
  for (auto _ : state) {
    void*& slot = blocks[rng.Next() % live];
    std::free(slot);
    slot = std::malloc(RandomSize(rng));
    benchmark::DoNotOptimize(slot);
  }
  for (void* p : blocks) std::free(p);
}

// Each pair runs back to back, so that both sides of a ratio see the same
// load on the machine.
BENCHMARK(BM_EffectHeapMix)->Arg(64);
BENCHMARK(BM_MallocMix)->Arg(64);
BENCHMARK(BM_EffectHeapMix)->Arg(256);
BENCHMARK(BM_MallocMix)->Arg(256);

}  // namespace
