// The benchmark's mix of frees and allocations without the benchmark
// library, for counting instructions and cache misses under callgrind or
// cachegrind, which a timed loop that sizes itself would make unrepeatable:
//   valgrind --tool=callgrind --toggle-collect='*RunCounted*'
//       count_engine_core_memory heap|malloc LIVE SETTLE COUNTED
// Only the COUNTED operations, after SETTLE to reach a steady state, run
// inside RunCounted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/heap_mix.h"
#include "engine/core/memory/block_heap.h"

namespace {

using bench_heap_mix::kArenaBytes;
using bench_heap_mix::RandomSize;
using bench_heap_mix::XorShift;

struct HeapSide {
  CBlockHeap heap;
  void* Alloc(uint32_t size) { return heap.AllocAligned(size, 16); }
  void Free(void* p) { heap.Free(p); }
};

struct MallocSide {
  void* Alloc(uint32_t size) { return std::malloc(size); }
  void Free(void* p) { std::free(p); }
};

template <typename Side>
__attribute__((noinline)) void* RunOps(Side& side, std::vector<void*>& blocks, XorShift& rng, uint64_t count) {
  void* last = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    void*& slot = blocks[rng.Next() % blocks.size()];
    side.Free(slot);
    slot = side.Alloc(RandomSize(rng));
    last = slot;
  }
  return last;
}

template <typename Side>
__attribute__((noinline)) void* RunCounted(Side& side, std::vector<void*>& blocks, XorShift& rng, uint64_t count) {
  return RunOps(side, blocks, rng, count);
}

template <typename Side>
int Run(Side& side, size_t live, uint64_t settle, uint64_t counted) {
  XorShift rng;
  std::vector<void*> blocks(live);
  for (void*& p : blocks) p = side.Alloc(RandomSize(rng));
  RunOps(side, blocks, rng, settle);
  void* last = RunCounted(side, blocks, rng, counted);
  std::printf("last %p\n", last);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other side name is refused: counts taken under the wrong name
  // would be read as the other side's.
  if (argc != 5 || (std::strcmp(argv[1], "heap") != 0 && std::strcmp(argv[1], "malloc") != 0)) {
    std::fprintf(stderr, "usage: %s heap|malloc LIVE SETTLE COUNTED\n", argv[0]);
    return 2;
  }
  const size_t live = std::strtoul(argv[2], nullptr, 10);
  const uint64_t settle = std::strtoull(argv[3], nullptr, 10);
  const uint64_t counted = std::strtoull(argv[4], nullptr, 10);
  if (live == 0) return 2;
  if (std::strcmp(argv[1], "malloc") == 0) {
    MallocSide side;
    return Run(side, live, settle, counted);
  }
  void* arena = std::calloc(1, kArenaBytes);
  HeapSide side;
  if (arena == nullptr || !side.heap.Init(arena, kArenaBytes, true)) {
    std::fprintf(stderr, "no arena of %u bytes\n", kArenaBytes);
    std::free(arena);
    return 1;
  }
  const int rc = Run(side, live, settle, counted);
  std::printf("free bytes %u verify %d\n", side.heap.GetFreeBytes(), side.heap.Verify() ? 1 : 0);
  std::free(arena);
  return rc;
}
