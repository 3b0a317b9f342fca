#pragma once
// Hooks shared by time.cpp, wait.cpp, sync.cpp and thread.cpp. Not part of
// the platform's interface.
//
// All state that a wait looks at (event flags, semaphore counts, mutex
// owners, thread ends, suspend counts, waiter lists) is guarded by one
// process-wide lock, WaiterLock(). Each thread blocks on a condition
// variable of its own (WaitContext::cv), so a wake-up goes to exactly the
// thread it is meant for.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pf/pf.h"

namespace pf::os {
class CWaitable;
}

namespace pf::os::internal {

std::mutex& WaiterLock();

struct WaitContext {
  std::condition_variable cv;
  // Cooperative suspension: while non-zero the thread takes nothing at a
  // wait and blocks at its next wait or sleep. Written under WaiterLock();
  // atomic so that Sleep can skip the lock when it is zero.
  std::atomic<uint32_t> suspendCount{0};
};

// --- thread.cpp ---
// The calling thread's context: its CThread's for a pf thread, else one of
// its own (also for the main thread and threads pf did not create).
WaitContext& CurrentWaitContext();

// --- time.cpp ---
// The pf clock in nanoseconds on the CLOCK_MONOTONIC scale, honouring the
// clock mode (frozen in manual mode, shifted by fast sleeps and
// AdvanceClock). Never goes backwards except at ResetClock.
int64_t ClockNowNs();
ClockMode CurrentClockMode();

// --- wait.cpp ---
inline constexpr int64_t kNoTimeout = -1;
// The one blocking loop behind every wait and every blocking sleep. count
// may be 0 (a sleep: ends at the time-out). timeoutNs is kNoTimeout or a
// duration on the pf clock. Returns kWaitObject0 + index or kWaitTimeout.
// The list must already be valid.
uint32_t WaitCore(CWaitable* const* objects, uint32_t count, bool waitAll, int64_t timeoutNs);
// Blocks while the calling thread is suspended.
void SuspendPoint();
// Wakes every blocked waiter so it re-reads the clock (AdvanceClock and
// clock mode changes).
void NotifyClockChanged();

}  // namespace pf::os::internal
