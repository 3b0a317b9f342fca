// The program heap against the C library's malloc: a steady mix of frees
// and allocations of 16..512 bytes with 1,000 or 10,000 blocks live, the
// way scene set-up and teardown use the heap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/support/heap_mix.h"
#include "engine/core/memory/block_heap.h"

namespace {

using bench_heap_mix::kArenaBytes;
using bench_heap_mix::RandomSize;
using bench_heap_mix::XorShift;

void BM_BlockHeapMix(benchmark::State& state) {
  const auto live = static_cast<size_t>(state.range(0));
  void* arena = std::calloc(1, kArenaBytes);
  CBlockHeap heap;
  heap.Init(arena, kArenaBytes, true);
  XorShift rng;
  std::vector<void*> blocks(live);
  for (void*& p : blocks) p = heap.AllocAligned(RandomSize(rng), 16);
  for (auto _ : state) {
    void*& slot = blocks[rng.Next() % live];
    heap.Free(slot);
    slot = heap.AllocAligned(RandomSize(rng), 16);
    benchmark::DoNotOptimize(slot);
  }
  state.counters["free_bytes"] = heap.GetFreeBytes();
  std::free(arena);
}

void BM_MallocMix(benchmark::State& state) {
  const auto live = static_cast<size_t>(state.range(0));
  XorShift rng;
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
BENCHMARK(BM_BlockHeapMix)->Arg(1000);
BENCHMARK(BM_MallocMix)->Arg(1000);
BENCHMARK(BM_BlockHeapMix)->Arg(10000);
BENCHMARK(BM_MallocMix)->Arg(10000);

}  // namespace
