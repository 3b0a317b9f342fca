// Costs of the waiter implementation and the locks: a wake-up handed
// between two threads (against a mutex and condition variable event in the
// same run), and the uncontended paths every frame takes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace {

using namespace pf::os;

// An auto-reset event made of one mutex and one condition variable: the
// baseline the pf events are measured against in the same run.
class StdEvent {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
    set_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

struct PfEvent {
  CEvent event{false, false};
  void Set() { event.Set(); }
  void Wait() { WaitOne(&event, kInfinite); }
};

template <typename Event>
struct PingPong {
  Event ping;
  Event pong;
  std::atomic<bool> stop{false};
};

template <typename Event>
uint32_t Responder(void* arg) {
  auto* p = static_cast<PingPong<Event>*>(arg);
  for (;;) {
    p->ping.Wait();
    if (p->stop.load(std::memory_order_relaxed)) return 0;
    p->pong.Set();
  }
}

// One iteration: set the other thread's event, wait for its answer (two
// wake-ups, two context switches). With several benchmark threads, each
// runs its own pair: independent objects must not slow each other down.
template <typename Event>
void BM_EventPingPong(benchmark::State& state) {
  PingPong<Event> p;
  CThread* responder = CThread::Create(&Responder<Event>, &p, 0, false);
  if (!responder) {
    state.SkipWithError("no thread");
    return;
  }
  for (auto _ : state) {
    p.ping.Set();
    p.pong.Wait();
  }
  p.stop = true;
  p.ping.Set();
  responder->Wait(kInfinite);
  responder->Release();
}
BENCHMARK(BM_EventPingPong<PfEvent>)->UseRealTime()->Threads(1)->Threads(3);
BENCHMARK(BM_EventPingPong<StdEvent>)->UseRealTime()->Threads(1)->Threads(3);

void BM_CriticalSectionUncontended(benchmark::State& state) {
  CCriticalSection section;
  for (auto _ : state) {
    section.Enter();
    section.Leave();
  }
}
BENCHMARK(BM_CriticalSectionUncontended);

void BM_SpinLockUncontended(benchmark::State& state) {
  CSpinLock lock;
  for (auto _ : state) {
    lock.Lock();
    lock.Unlock();
  }
}
BENCHMARK(BM_SpinLockUncontended);

// The path of a wait that finds its object signalled.
void BM_WaitOneSignalled(benchmark::State& state) {
  CEvent event(true, true);
  for (auto _ : state) benchmark::DoNotOptimize(WaitOne(&event, 0));
}
BENCHMARK(BM_WaitOneSignalled);

// Setting an event nobody waits on: the file device's and the workers'
// common case.
void BM_SetUnwatchedEvent(benchmark::State& state) {
  CEvent event(false, false);
  for (auto _ : state) event.Set();
}
BENCHMARK(BM_SetUnwatchedEvent)->Threads(1)->Threads(3);

}  // namespace
