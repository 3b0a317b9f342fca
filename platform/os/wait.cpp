// The waiter lists behind every waitable object.
//
//   1. Records: a Waiter per blocked call, one node per object it waits on.
//   2. Satisfying a waiter (by itself or by the thread that signals).
//   3. CWaitable: list links and WakeWaiters.
//   4. The blocking loop (WaitCore), suspension, clock notification.
//   5. WaitOne / WaitMany: argument checks.
//
// Design: one process-wide mutex guards every object's state and every list;
// each blocked thread sleeps on its own condition variable. A thread that
// signals an object hands it over at once to the waiters that can take it,
// in arrival order, before anyone else can run; that is what makes Pulse
// release exactly the threads waiting at that moment, and it means a waiter
// that wakes up finds its result already written.

#include "pf/os/wait.h"

#include <chrono>

#include "pf/os/error.h"
#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "platform/os/wait_internal.h"

namespace pf::os {

// --- 1. Records ---

namespace detail {

struct Waiter;

// Left uninitialised: a wait fills in only the nodes it links, and most
// waits link none.
struct WaiterNode {
  WaiterNode* prev;
  WaiterNode* next;
  Waiter* waiter;
  CWaitable* object;
};

inline constexpr uint32_t kPending = 0xFFFFFFFEu;

struct Waiter {
  internal::WaitContext* context = nullptr;
  uint32_t threadId = 0;
  CWaitable* const* objects = nullptr;
  uint32_t count = 0;
  bool waitAll = false;
  // kPending until satisfied; then kWaitObject0 + index.
  uint32_t result = kPending;
  // Links in the list of blocked waiters that a clock change must wake.
  Waiter* prevBlocked = nullptr;
  Waiter* nextBlocked = nullptr;
  WaiterNode nodes[kMaximumWaitObjects];
};

}  // namespace detail

using detail::Waiter;
using detail::WaiterNode;

namespace internal {

std::mutex& WaiterLock() {
  // Constant-initialised with a trivial destructor: usable by exit-time
  // destructors of other objects.
  static std::mutex lock;
  return lock;
}

}  // namespace internal

namespace {

// Blocked waiters, for NotifyClockChanged. Guarded by WaiterLock().
Waiter* g_blockedHead = nullptr;

}  // namespace

// Friend of CWaitable: the only code that touches the lists and calls the
// hooks.
struct WaitAccess {
  static bool IsSignalledFor(const CWaitable* object, uint32_t threadId) {
    return object->IsSignalledFor(threadId);
  }
  static void Acquire(CWaitable* object, uint32_t threadId) { object->Acquire(threadId); }

  static void Link(WaiterNode* node) {
    CWaitable* o = node->object;
    node->prev = o->tail_;
    node->next = nullptr;
    if (o->tail_) {
      o->tail_->next = node;
    } else {
      o->head_ = node;
    }
    o->tail_ = node;
  }

  static void Unlink(WaiterNode* node) {
    CWaitable* o = node->object;
    if (node->prev) {
      node->prev->next = node->next;
    } else {
      o->head_ = node->next;
    }
    if (node->next) {
      node->next->prev = node->prev;
    } else {
      o->tail_ = node->prev;
    }
    node->prev = node->next = nullptr;
  }
};

// --- 2. Satisfying a waiter ---

namespace {

bool IsSuspended(const Waiter& w) {
  return w.context->suspendCount.load(std::memory_order_relaxed) != 0;
}

// Under WaiterLock(). Takes what the waiter asked for if it can have it now:
// for wait-all every object or none, for wait-any the first one in list
// order. A suspended thread takes nothing.
bool TrySatisfy(Waiter& w) {
  if (w.result != detail::kPending) return true;
  if (IsSuspended(w) || w.count == 0) return false;
  if (w.waitAll) {
    for (uint32_t i = 0; i < w.count; ++i) {
      if (!WaitAccess::IsSignalledFor(w.objects[i], w.threadId)) return false;
    }
    for (uint32_t i = 0; i < w.count; ++i) WaitAccess::Acquire(w.objects[i], w.threadId);
    w.result = kWaitObject0;
    return true;
  }
  for (uint32_t i = 0; i < w.count; ++i) {
    if (WaitAccess::IsSignalledFor(w.objects[i], w.threadId)) {
      WaitAccess::Acquire(w.objects[i], w.threadId);
      w.result = kWaitObject0 + i;
      return true;
    }
  }
  return false;
}

}  // namespace

// --- 3. CWaitable ---

CWaitable::CWaitable() = default;

// Destroying an object that a thread still waits on is a caller error (the
// waiter holds a reference); the nodes live on the waiters' stacks and are
// not touched here.
CWaitable::~CWaitable() = default;

uint32_t CWaitable::WakeWaiters() {
  uint32_t satisfied = 0;
  // Satisfied waiters stay linked until their own thread runs and unlinks
  // them, so this walk never loses its place; they are only skipped.
  for (WaiterNode* node = head_; node; node = node->next) {
    Waiter& w = *node->waiter;
    if (w.result != detail::kPending) continue;
    if (TrySatisfy(w)) {
      ++satisfied;
      w.context->cv.notify_all();
    }
  }
  return satisfied;
}

uint32_t CWaitable::Waiters() const {
  std::lock_guard<std::mutex> lock(internal::WaiterLock());
  uint32_t n = 0;
  for (const WaiterNode* node = head_; node; node = node->next) {
    if (node->waiter->result == detail::kPending) ++n;
  }
  return n;
}

// --- 4. The blocking loop ---

namespace internal {

uint32_t WaitCore(CWaitable* const* objects, uint32_t count, bool waitAll, int64_t timeoutNs) {
  WaitContext& context = CurrentWaitContext();
  Waiter w;
  w.context = &context;
  w.threadId = CurrentThreadId();
  w.objects = objects;
  w.count = count;
  w.waitAll = waitAll;

  std::unique_lock<std::mutex> lock(WaiterLock());
  const bool finite = timeoutNs != kNoTimeout;
  const int64_t deadline = finite ? ClockNowNs() + timeoutNs : 0;
  bool linked = false;

  for (;;) {
    if (TrySatisfy(w)) break;
    const bool suspended = IsSuspended(w);
    int64_t remaining = 0;
    if (finite) {
      remaining = deadline - ClockNowNs();
      // A suspended thread stays blocked until resumed, time-out or not.
      if (remaining <= 0 && !suspended) {
        w.result = kWaitTimeout;
        break;
      }
    }
    if (!linked) {
      for (uint32_t i = 0; i < count; ++i) {
        w.nodes[i].waiter = &w;
        w.nodes[i].object = objects[i];
        WaitAccess::Link(&w.nodes[i]);
      }
      w.nextBlocked = g_blockedHead;
      if (g_blockedHead) g_blockedHead->prevBlocked = &w;
      g_blockedHead = &w;
      linked = true;
    }
    // Manual time moves only through AdvanceClock, which wakes everyone.
    if (!finite || suspended || CurrentClockMode() == ClockMode::kManual) {
      context.cv.wait(lock);
    } else {
      context.cv.wait_for(lock, std::chrono::nanoseconds(remaining));
    }
  }

  if (linked) {
    for (uint32_t i = 0; i < count; ++i) WaitAccess::Unlink(&w.nodes[i]);
    if (w.prevBlocked) {
      w.prevBlocked->nextBlocked = w.nextBlocked;
    } else {
      g_blockedHead = w.nextBlocked;
    }
    if (w.nextBlocked) w.nextBlocked->prevBlocked = w.prevBlocked;
  }
  return w.result;
}

void SuspendPoint() {
  WaitContext& context = CurrentWaitContext();
  if (context.suspendCount.load(std::memory_order_relaxed) == 0) return;
  std::unique_lock<std::mutex> lock(WaiterLock());
  while (context.suspendCount.load(std::memory_order_relaxed) != 0) context.cv.wait(lock);
}

void NotifyClockChanged() {
  std::lock_guard<std::mutex> lock(WaiterLock());
  for (Waiter* w = g_blockedHead; w; w = w->nextBlocked) w->context->cv.notify_all();
}

}  // namespace internal

// A sleep is the wait on no object; it is linked into the blocked list only
// once its deadline is taken and it is about to block.
bool IsThreadSleeping(uint32_t threadId) {
  std::lock_guard<std::mutex> lock(internal::WaiterLock());
  for (const Waiter* w = g_blockedHead; w; w = w->nextBlocked) {
    if (w->threadId == threadId && w->count == 0) return true;
  }
  return false;
}

// --- 5. WaitOne / WaitMany ---

namespace {

int64_t TimeoutNs(uint32_t ms) {
  return ms == kInfinite ? internal::kNoTimeout : static_cast<int64_t>(ms) * 1'000'000;
}

}  // namespace

uint32_t WaitOne(CWaitable* object, uint32_t ms) {
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return kWaitFailed;
  }
  CWaitable* const list[1] = {object};
  return internal::WaitCore(list, 1, false, TimeoutNs(ms));
}

uint32_t WaitMany(CWaitable* const* objects, uint32_t count, bool waitAll, uint32_t ms) {
  if (!objects || count == 0 || count > kMaximumWaitObjects) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!objects[i]) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
    // Wait-all would have to take the same object twice at once.
    if (waitAll) {
      for (uint32_t j = 0; j < i; ++j) {
        if (objects[j] == objects[i]) {
          SetLastError(kErrorInvalidParameter);
          return kWaitFailed;
        }
      }
    }
  }
  return internal::WaitCore(objects, count, waitAll, TimeoutNs(ms));
}

}  // namespace pf::os
