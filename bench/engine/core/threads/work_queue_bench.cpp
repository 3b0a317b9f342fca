// The work-thread manager's round trip: small jobs queued across the six
// rows, then WaitAll, the way a parallel actor pass hands out its buckets
// and collects them. Arguments: jobs per round (a multiple of six up to the
// 96 records the pool holds).
//
// The baseline is the textbook pool of six threads around one mutex, two
// condition variables and one shared queue, run in the same binary so the
// ratio between the two is what a reader compares.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/bench_system.h"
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

void BM_QueueAndDrain(benchmark::State& state) {
  const auto jobs = static_cast<uint32_t>(state.range(0));
  BenchSystem environment(kProgramArenaBytes, true);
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

// Six threads take jobs from one queue under one mutex; the caller waits on
// a second condition variable until every job of the round has run.
class MutexPool {
 public:
  static constexpr int kThreads = CWorkThreadMgr::kRowCount;

  MutexPool() {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~MutexPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  MutexPool(const MutexPool&) = delete;
  MutexPool& operator=(const MutexPool&) = delete;

  void Queue(JobFunction function, void* argument) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_[(head_ + count_) % kCapacity] = {function, argument};
      ++count_;
      ++pending_;
    }
    work_.notify_one();
  }
  void WaitAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  static constexpr uint32_t kCapacity = 96;
  struct Entry {
    JobFunction function;
    void* argument;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || count_ != 0; });
      if (count_ == 0) return;
      const Entry entry = jobs_[head_];
      head_ = (head_ + 1) % kCapacity;
      --count_;
      lock.unlock();
      entry.function(entry.argument);
      lock.lock();
      if (--pending_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  Entry jobs_[kCapacity] = {};
  uint32_t head_ = 0;
  uint32_t count_ = 0;
  uint32_t pending_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void BM_QueueAndDrainBaseline(benchmark::State& state) {
  const auto jobs = static_cast<uint32_t>(state.range(0));
  MutexPool pool;
  uint32_t values[96] = {};
  for (auto _ : state) {
    for (uint32_t i = 0; i < jobs; ++i) pool.Queue(&SmallJob, &values[i]);
    pool.WaitAll();
  }
  benchmark::DoNotOptimize(values);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * jobs);
}
BENCHMARK(BM_QueueAndDrainBaseline)->Arg(6)->Arg(24)->Arg(96)->UseRealTime();

}  // namespace
