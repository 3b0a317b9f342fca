// The work-thread manager's round trip: small jobs queued across the six
// rows, then WaitAll, the way a parallel actor pass hands out its buckets
// and collects them. Arguments: jobs per round (a multiple of six up to the
// 96 records the pool holds).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/threads/work_thread_mgr.h"

namespace {

constexpr uint32_t kProgramArenaBytes = 4u << 20;

std::atomic<uint32_t> g_done{0};

void SmallJob(void* argument) {
  uint32_t* value = static_cast<uint32_t*>(argument);
  *value = *value * 1664525u + 1013904223u;
  g_done.fetch_add(1, std::memory_order_relaxed);
}

// A system object and a started manager for the length of one benchmark.
class Environment {
 public:
  Environment()
      : systemArena_(std::calloc(1, kSystemArenaSize)),
        programArena_(std::calloc(1, kProgramArenaBytes)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, systemArena_);
    GetProgramHeap().heap.Init(programArena_, kProgramArenaBytes, true);
    ready_ = system_ != nullptr && StartWorkThreadMgr();
  }
  ~Environment() {
    StopWorkThreadMgr();
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(programArena_);
    std::free(systemArena_);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  bool ready() const { return ready_; }

 private:
  void* systemArena_;
  void* programArena_;
  hxgl::CDX9System* system_ = nullptr;
  bool ready_ = false;
};

void BM_QueueAndDrain(benchmark::State& state) {
  const auto jobs = static_cast<uint32_t>(state.range(0));
  Environment environment;
  if (!environment.ready()) {
    state.SkipWithError("work-thread manager did not start");
    return;
  }
  CWorkThreadMgr* mgr = GetWorkThreadMgr();
  uint32_t values[96] = {};
  uint64_t refused = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < jobs; ++i) {
      const int32_t row = static_cast<int32_t>(i % CWorkThreadMgr::kRowCount);
      if (!mgr->Queue(row, &SmallJob, "Bench", &values[i])) {
        ++refused;
        SmallJob(&values[i]);  // what a caller does when refused
      }
    }
    mgr->WaitAll();
  }
  benchmark::DoNotOptimize(values);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * jobs);
  state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_QueueAndDrain)->Arg(6)->Arg(24)->Arg(96)->UseRealTime();

}  // namespace
