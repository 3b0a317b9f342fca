// Costs of the waiter implementation and the locks: a wake-up handed
// between two threads, and the uncontended paths every frame takes.

#include <benchmark/benchmark.h>

#include <atomic>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace {

using namespace pf::os;

struct PingPong {
  CEvent ping{false, false};
  CEvent pong{false, false};
  std::atomic<bool> stop{false};
};

uint32_t Responder(void* arg) {
  auto* p = static_cast<PingPong*>(arg);
  for (;;) {
    WaitOne(&p->ping, kInfinite);
    if (p->stop.load(std::memory_order_relaxed)) return 0;
    p->pong.Set();
  }
}

// One iteration: set the other thread's event, wait for its answer (two
// wake-ups, two context switches).
void BM_EventPingPong(benchmark::State& state) {
  PingPong p;
  CThread* responder = CThread::Create(&Responder, &p, 0, false);
  if (!responder) {
    state.SkipWithError("no thread");
    return;
  }
  for (auto _ : state) {
    p.ping.Set();
    WaitOne(&p.pong, kInfinite);
  }
  p.stop = true;
  p.ping.Set();
  responder->Wait(kInfinite);
  responder->Release();
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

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

}  // namespace
