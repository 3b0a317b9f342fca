// Compaction of a shared vertex stream after every other of 126 model
// regions (sizes 1-4 KiB) was released: the steps (three moves each, every
// second step freeing the old places of the one before) until nothing is
// left to move, against one memmove of the same bytes. Reports the time per
// region kept; the ratio to the bare copy is the cost of the region
// bookkeeping and of the device stream's locks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/bench_gfx_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_stream_allocator.h"

namespace {

constexpr int32_t kCompactionRegions = 126;
constexpr uint32_t kCompactionStreamBytes = 1u << 20;
uint64_t g_compactionFrame = 0;

uint32_t RegionBytes(int32_t i) { return 1024u * (1 + static_cast<uint32_t>(i % 4)); }

// The bytes of the regions that stay (the odd ones): what compaction copies
// at the most.
uint32_t KeptBytes() {
  uint32_t bytes = 0;
  for (int32_t i = 1; i < kCompactionRegions; i += 2) bytes += RegionBytes(i);
  return bytes;
}

void FillRegions(CActVertexStreamAllocator* a) {
  for (int32_t i = 0; i < kCompactionRegions; ++i) {
    ActStreamRegion* region = OpenStreamRegion(a, i, 0);
    if (region == nullptr) return;
    a->endOffset = RegionBytes(i);
    CommitStreamRegionAt(a, region);
  }
}

// Argument 0: compaction; 1: one memmove of the bytes that stay.
void BM_StreamCompaction(benchmark::State& state) {
  BenchGfxDevice base("StreamCompactionBench");
  if (base.device() == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  ActorServices services;
  services.sharedFrameCounter = [] { return g_compactionFrame; };
  InstallActorServices(&services);
  const bool bare = state.range(0) != 0;
  std::vector<uint8_t> copy(kCompactionStreamBytes);
  int64_t moved = 0;
  {
    CActVertexStreamAllocator allocator;
    if (!InitActorStreamAllocator(&allocator, kCompactionStreamBytes)) {
      state.SkipWithError("no stream");
      InstallActorServices(nullptr);
      return;
    }
    for (auto _ : state) {
      state.PauseTiming();
      ResetActorStreamAllocator(&allocator);
      InitActorStreamAllocator(&allocator, kCompactionStreamBytes);
      FillRegions(&allocator);
      for (int32_t i = 0; i < kCompactionRegions; i += 2) ReleaseStreamRegion(&allocator, i, 0);
      state.ResumeTiming();
      if (bare) {
        std::memmove(copy.data(), copy.data() + 4096, KeptBytes());
        benchmark::DoNotOptimize(copy.data());
      } else {
        for (;;) {
          ++g_compactionFrame;
          if (!CompactStreamAllocator(&allocator) && allocator.pendingMoves[0] == nullptr) break;
        }
      }
      moved += kCompactionRegions / 2;  // the regions that stay, moved or not
    }
  }
  InstallActorServices(nullptr);
  state.SetItemsProcessed(moved);
}
BENCHMARK(BM_StreamCompaction)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
