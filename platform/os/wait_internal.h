#pragma once
// Hooks shared by time.cpp, wait.cpp, sync.cpp and thread.cpp. Not part of
// the platform's interface.
//
// Locks, innermost last:
//   1. Object locks (CWaitable::lock_). Each guards its object's state and
//      waiter list. A thread that needs several takes them in address order
//      (LockSet).
//   2. Context locks (WaitContext::lock): a thread's suspend count and start
//      gate. Never held while an object lock is taken.
//
// Each thread blocks on a word of its own (WaitContext::wakeups, an event
// count on a futex), so a wake-up goes to exactly the thread it is meant
// for and takes no lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "pf/os/wait.h"
#include "pf/pf.h"

namespace pf::os::internal {

// One per thread (an exiting thread borrows a shared one). Every context is
// listed from construction to destruction, so that a clock change can wake
// them all.
struct WaitContext {
  WaitContext();
  ~WaitContext();
  WaitContext(const WaitContext&) = delete;
  WaitContext& operator=(const WaitContext&) = delete;

  // Serialises Suspend, Resume and the start gate of a pf thread.
  std::mutex lock;
  // Cooperative suspension: while non-zero the thread takes nothing at a
  // wait and blocks at its next wait or sleep. Written under `lock`; read
  // without it.
  std::atomic<uint32_t> suspendCount{0};
  // Counts the resumes that ended a suspension, raised before suspendCount
  // drops to 0. A blocked wait that has not yet looked at its objects since
  // the last resume is skipped by signallers (it will look itself, and take
  // the first of its objects in list order).
  std::atomic<uint32_t> resumes{0};
  // Raised by WakeContext after every change a blocked thread may be
  // waiting for; the thread sleeps on it while it still holds the value it
  // read before looking at its conditions.
  std::atomic<uint32_t> wakeups{0};
  std::atomic<uint32_t> sleepers{0};
  // Wakers that may still touch the context after the thread could have
  // seen their change (a wait satisfied, a pin dropped, a resume) and run to
  // its end: the context is not destroyed while this is non-zero.
  std::atomic<uint32_t> notifying{0};
  // The thread's id while it is in a sleep whose deadline is taken, else 0.
  std::atomic<uint32_t> sleepingThread{0};

  // The list of all contexts, under its own lock (wait.cpp).
  WaitContext* prevContext = nullptr;
  WaitContext* nextContext = nullptr;
};

// Wakes the thread blocked on the context (every thread, for the shared
// exit context) to look at its conditions again. Call after the change.
void WakeContext(WaitContext& context);
// Blocks until WakeContext follows the reading of `seen` from
// context.wakeups, or timeoutNs host nanoseconds pass (kNoTimeout: no
// limit). May return early; callers loop: read wakeups, test, sleep.
void SleepContext(WaitContext& context, uint32_t seen, int64_t timeoutNs);

inline constexpr int64_t kNoTimeout = -1;

// A hint to the processor inside a spin: lets a sibling hardware thread run
// and keeps the loop from flooding the memory system.
inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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
// The one blocking loop behind every wait and every blocking sleep. count
// may be 0 (a sleep: ends at the time-out). timeoutNs is kNoTimeout or a
// duration on the pf clock. Returns kWaitObject0 + index or kWaitTimeout.
// The list must already be valid.
uint32_t WaitCore(CWaitable* const* objects, uint32_t count, bool waitAll, int64_t timeoutNs);
// The same with a fixed end on the pf clock (kNoTimeout: none), for a waiter
// that settles its state before it blocks: a clock step in between must not
// move its end.
uint32_t WaitCoreUntil(CWaitable* const* objects, uint32_t count, bool waitAll,
                       int64_t deadlineNs);
// Blocks while the calling thread is suspended.
void SuspendPoint();
// Wakes every blocked waiter so it re-reads the clock (AdvanceClock and
// clock mode changes).
void NotifyClockChanged();

// A short array kept inline, spilling to the heap only past
// kMaximumWaitObjects entries (which one wait's list never needs).
template <typename T>
class SmallArray {
 public:
  SmallArray() = default;
  SmallArray(const SmallArray&) = delete;
  SmallArray& operator=(const SmallArray&) = delete;

  T* Data() { return spill_.empty() ? inline_ : spill_.data(); }
  const T* Data() const { return spill_.empty() ? inline_ : spill_.data(); }
  uint32_t Size() const { return size_; }
  void Clear() {
    size_ = 0;
    spill_.clear();
  }
  void InsertAt(uint32_t at, T value) {
    if (spill_.empty() && size_ == kMaximumWaitObjects) spill_.assign(inline_, inline_ + size_);
    if (!spill_.empty()) {
      spill_.insert(spill_.begin() + at, value);
    } else {
      for (uint32_t i = size_; i > at; --i) inline_[i] = inline_[i - 1];
      inline_[at] = value;
    }
    ++size_;
  }

 private:
  uint32_t size_ = 0;
  T inline_[kMaximumWaitObjects];
  std::vector<T> spill_;
};

// Distinct objects in address order, locked and unlocked together: the one
// order in which any thread holds more than one object lock.
class LockSet {
 public:
  void Insert(CWaitable* object);
  bool Contains(const CWaitable* object) const;
  void Clear() { items_.Clear(); }
  void Lock();
  void Unlock();

 private:
  SmallArray<CWaitable*> items_;
};

// Held by an object while it changes its state in a way that may satisfy
// waiters (Set, Pulse, Release, a thread's end), and while it calls
// WakeWaiters. Locks the object; while waits for all of several objects are
// linked on it, also those waits' other objects (in address order, after
// letting go of the object), so that such a wait is taken whole or not at
// all. Those waits are pinned meanwhile: they cannot return, so their
// objects stay alive while the scope reaches for them.
//
// The waiters satisfied inside the scope are woken when it ends, after
// every lock is released.
//
// The common scope (no wait-all linked, nobody to wake) is inline: the
// object's lock and two tests.
class SignalScope {
 public:
  explicit SignalScope(CWaitable* object);
  ~SignalScope();
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  // Only for a scope that takes more than its object's lock.
  struct Wide {
    LockSet set;
    SmallArray<detail::Waiter*> pinned;
  };
  // Called with the object's lock held and a wait-all linked on it.
  void Widen();
  // Lets go of the locks, then wakes `woken` and unpins.
  void Finish(detail::Waiter* woken);
  void PinWaitAlls();

  CWaitable* object_;
  std::optional<Wide> wide_;
};

}  // namespace pf::os::internal

namespace pf::os {

// Friend of CWaitable: the code that reaches an object's lock and list.
struct WaitAccess {
  // The object's own lock: for reads and for changes that satisfy nobody
  // (Reset).
  static std::mutex& Lock(const CWaitable* object) { return object->lock_; }
  static bool IsSignalledFor(const CWaitable* object, uint32_t threadId) {
    return object->IsSignalledFor(threadId);
  }
  static void Acquire(CWaitable* object, uint32_t threadId) { object->Acquire(threadId); }
  static void Link(detail::WaiterNode* node);
  static void Unlink(detail::WaiterNode* node);
  // Under the object's lock: every wait-all linked on it lists only objects
  // in `set`.
  static bool Covers(const CWaitable* object, const internal::LockSet& set);
  static bool HasWaitAll(const CWaitable* object) { return object->waitAllNodes_ != 0; }
  // Under the object's lock.
  static detail::WaiterNode* Head(const CWaitable* object) { return object->head_; }
  static detail::Waiter* TakeWoken(CWaitable* object) {
    detail::Waiter* woken = object->woken_;
    if (woken) object->woken_ = nullptr;
    return woken;
  }
};

}  // namespace pf::os

namespace pf::os::internal {

inline SignalScope::SignalScope(CWaitable* object) : object_(object) {
  WaitAccess::Lock(object).lock();
  if (WaitAccess::HasWaitAll(object)) Widen();
}

inline SignalScope::~SignalScope() {
  detail::Waiter* woken = WaitAccess::TakeWoken(object_);
  if (woken == nullptr && !wide_) {
    WaitAccess::Lock(object_).unlock();
    return;
  }
  Finish(woken);
}

}  // namespace pf::os::internal
