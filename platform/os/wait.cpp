// The waiter lists behind every waitable object.
//
//   1. Records: a Waiter per blocked call, one node per object it waits on.
//   2. Satisfying a waiter (by itself or by the thread that signals).
//   3. Lock sets and signal scopes: taking several object locks.
//   4. CWaitable: list links and WakeWaiters.
//   5. Wait contexts: the list of all of them, blocking on one.
//   6. The blocking loop (WaitCore), suspension, clock notification.
//   7. WaitOne / WaitMany: argument checks.
//
// Design: each object has its own lock and its own list of waiters; each
// blocked thread sleeps on a word of its own (WakeContext, SleepContext),
// after watching it for up to 20 microseconds (SpinContext). A
// thread that signals an object hands it over at once to the waiters that
// can take it, in arrival order, before anyone else can see the object
// signalled; that is what makes Pulse release exactly the threads waiting
// at that moment.
//
// The signaller also unlinks the node through which it satisfied a waiter,
// and wakes the waiter only after it has let go of every object lock: a
// satisfied wait on one object returns without touching the object again,
// and its thread may destroy the object at once. A waiter whose result a
// signaller has claimed never returns before that signaller has woken it.
//
// A wait-all is taken whole or not at all: whoever takes it (the waiter, or
// a signaller of one of its objects) holds the locks of all its objects,
// taken in address order. A wait-any is claimed by a compare-and-swap of its
// result, since signallers of two of its objects may race for it.

#include "pf/os/wait.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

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
  uint32_t index;  // in the waiter's list
  bool linked;
};

inline constexpr uint32_t kPending = 0xFFFFFFFEu;

struct Waiter {
  internal::WaitContext* context = nullptr;
  uint32_t threadId = 0;
  CWaitable* const* objects = nullptr;
  uint32_t count = 0;
  // Only for lists of two or more: a wait-all of one object is a wait-any.
  bool waitAll = false;
  // kPending until satisfied; then kWaitObject0 + index or kWaitTimeout.
  // Written by the waiter under all its objects' locks, or claimed by a
  // signaller under the lock of the object it signals.
  std::atomic<uint32_t> result{kPending};
  // The context's resume count when the waiter last looked at its objects.
  // Under the objects' locks (written with all of them held, read with one).
  uint32_t seenResumes = 0;
  // Nodes still linked. Written by the waiter before it blocks and by the
  // signaller that satisfies it, which publishes it through `done`.
  uint32_t linked = 0;
  // Set by the signaller that satisfied the waiter, once it no longer holds
  // any object lock.
  std::atomic<bool> done{false};
  // Signal scopes that may still reach for this wait-all's objects. Raised
  // under an object lock; the waiter does not return while it is non-zero.
  std::atomic<uint32_t> pins{0};
  // The next waiter to wake in the signalling object's list (woken_).
  Waiter* nextWoken = nullptr;
  WaiterNode nodes[kMaximumWaitObjects];
};

}  // namespace detail

using detail::Waiter;
using detail::WaiterNode;

void WaitAccess::Link(WaiterNode* node) {
  CWaitable* o = node->object;
  node->prev = o->tail_;
  node->next = nullptr;
  if (o->tail_) {
    o->tail_->next = node;
  } else {
    o->head_ = node;
  }
  o->tail_ = node;
  node->linked = true;
  if (node->waiter->waitAll) ++o->waitAllNodes_;
}

void WaitAccess::Unlink(WaiterNode* node) {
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
  node->linked = false;
  if (node->waiter->waitAll) --o->waitAllNodes_;
  --node->waiter->linked;
}

bool WaitAccess::Covers(const CWaitable* object, const internal::LockSet& set) {
  for (const WaiterNode* node = object->head_; node; node = node->next) {
    const Waiter& w = *node->waiter;
    if (!w.waitAll) continue;
    for (uint32_t i = 0; i < w.count; ++i) {
      if (!set.Contains(w.objects[i])) return false;
    }
  }
  return true;
}

// --- 2. Satisfying a waiter ---

namespace {

bool IsSuspended(const Waiter& w) {
  return w.context->suspendCount.load() != 0;
}

// Under the locks of all the waiter's objects. Takes what the waiter asked
// for if it can have it now: for wait-all every object or none, for
// wait-any the first one in list order. A suspended thread takes nothing.
bool TrySatisfy(Waiter& w) {
  if (w.result.load(std::memory_order_relaxed) != detail::kPending) return true;
  if (IsSuspended(w)) return false;
  if (w.waitAll) {
    for (uint32_t i = 0; i < w.count; ++i) {
      if (!WaitAccess::IsSignalledFor(w.objects[i], w.threadId)) return false;
    }
    for (uint32_t i = 0; i < w.count; ++i) WaitAccess::Acquire(w.objects[i], w.threadId);
    w.result.store(kWaitObject0, std::memory_order_relaxed);
    return true;
  }
  for (uint32_t i = 0; i < w.count; ++i) {
    if (WaitAccess::IsSignalledFor(w.objects[i], w.threadId)) {
      WaitAccess::Acquire(w.objects[i], w.threadId);
      w.result.store(kWaitObject0 + i, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

// Under the locks of the waiter's objects that still have linked nodes.
void UnlinkRemaining(Waiter& w) {
  for (uint32_t i = 0; w.linked != 0 && i < w.count; ++i) {
    if (w.nodes[i].linked) WaitAccess::Unlink(&w.nodes[i]);
  }
}

// By the thread that satisfied the waiter, once it holds no object lock.
// The waiter cannot return before `done` is set, so the record is alive
// until then and untouched afterwards; the context is kept alive by
// `notifying` until the wake-up is out.
void Notify(Waiter& w) {
  internal::WaitContext& context = *w.context;
  context.notifying.fetch_add(1);
  w.done.store(true, std::memory_order_release);
  internal::WakeContext(context);
  context.notifying.fetch_sub(1, std::memory_order_release);
}

void Unpin(Waiter& w) {
  internal::WaitContext& context = *w.context;
  context.notifying.fetch_add(1);
  if (w.pins.fetch_sub(1, std::memory_order_acq_rel) == 1) internal::WakeContext(context);
  context.notifying.fetch_sub(1, std::memory_order_release);
}

// Under the signal scope of node->object. Satisfies the waiter through this
// node if it can: for a wait-any, with this object; for a wait-all, with
// every object, all of which the scope holds.
bool Claim(WaiterNode* node) {
  Waiter& w = *node->waiter;
  if (w.result.load(std::memory_order_relaxed) != detail::kPending) return false;
  // A suspended thread takes nothing; one resumed since it last looked at
  // its objects looks again itself, so that it takes the first signalled
  // one in its list.
  if (IsSuspended(w) || w.context->resumes.load() != w.seenResumes) return false;
  if (w.waitAll) {
    if (!TrySatisfy(w)) return false;
    UnlinkRemaining(w);
  } else {
    if (!WaitAccess::IsSignalledFor(node->object, w.threadId)) return false;
    uint32_t expected = detail::kPending;
    if (!w.result.compare_exchange_strong(expected, kWaitObject0 + node->index,
                                          std::memory_order_relaxed)) {
      return false;
    }
    WaitAccess::Acquire(node->object, w.threadId);
    WaitAccess::Unlink(node);
  }
  return true;
}

}  // namespace

// --- 3. Lock sets and signal scopes ---

namespace internal {

void LockSet::Insert(CWaitable* object) {
  CWaitable** items = items_.Data();
  CWaitable** at = std::lower_bound(items, items + items_.Size(), object);
  if (at != items + items_.Size() && *at == object) return;
  items_.InsertAt(static_cast<uint32_t>(at - items), object);
}

bool LockSet::Contains(const CWaitable* object) const {
  const CWaitable* const* items = items_.Data();
  return std::binary_search(items, items + items_.Size(), object);
}

void LockSet::Lock() {
  CWaitable** items = items_.Data();
  for (uint32_t i = 0; i < items_.Size(); ++i) WaitAccess::Lock(items[i]).lock();
}

void LockSet::Unlock() {
  CWaitable** items = items_.Data();
  for (uint32_t i = items_.Size(); i-- > 0;) WaitAccess::Lock(items[i]).unlock();
}

void SignalScope::Widen() {
  CWaitable* const object = object_;
  std::mutex& own = WaitAccess::Lock(object);
  // The object's lock must be let go to take all the locks in address
  // order. The wait-alls found here are pinned first, so their objects
  // outlive the gap; one that links meanwhile is pinned on the next pass.
  Wide& wide = wide_.emplace();
  PinWaitAlls();
  own.unlock();
  for (;;) {
    wide.set.Clear();
    wide.set.Insert(object);
    Waiter* const* pinned = wide.pinned.Data();
    for (uint32_t p = 0; p < wide.pinned.Size(); ++p) {
      for (uint32_t i = 0; i < pinned[p]->count; ++i) wide.set.Insert(pinned[p]->objects[i]);
    }
    wide.set.Lock();
    if (WaitAccess::Covers(object, wide.set)) return;
    PinWaitAlls();
    wide.set.Unlock();
  }
}

// Under the object's lock.
void SignalScope::PinWaitAlls() {
  SmallArray<Waiter*>& pins = wide_->pinned;
  for (const WaiterNode* node = WaitAccess::Head(object_); node; node = node->next) {
    Waiter* w = node->waiter;
    if (!w->waitAll) continue;
    Waiter* const* pinned = pins.Data();
    bool known = false;
    for (uint32_t p = 0; p < pins.Size() && !known; ++p) known = pinned[p] == w;
    if (known) continue;
    w->pins.fetch_add(1, std::memory_order_relaxed);
    pins.InsertAt(pins.Size(), w);
  }
}

void SignalScope::Finish(Waiter* woken) {
  if (wide_) {
    wide_->set.Unlock();
  } else {
    WaitAccess::Lock(object_).unlock();
  }
  while (woken) {
    // Read before the wake-up: the waiter may return right after it.
    Waiter* next = woken->nextWoken;
    Notify(*woken);
    woken = next;
  }
  if (wide_) {
    Waiter* const* pinned = wide_->pinned.Data();
    for (uint32_t p = 0; p < wide_->pinned.Size(); ++p) Unpin(*pinned[p]);
  }
}

}  // namespace internal

// --- 4. CWaitable ---

CWaitable::CWaitable() = default;

// Destroying an object that a thread still waits on is a caller error (the
// waiter holds a reference); the nodes live on the waiters' stacks and are
// not touched here.
CWaitable::~CWaitable() = default;

uint32_t CWaitable::WakeLinked() {
  uint32_t satisfied = 0;
  // Woken in the order they were satisfied, ahead of any from an earlier
  // call in the same scope.
  Waiter* first = nullptr;
  Waiter** last = &first;
  for (WaiterNode* node = head_; node;) {
    // A satisfied node is unlinked; its successor stays valid.
    WaiterNode* next = node->next;
    Waiter* w = node->waiter;
    if (Claim(node)) {
      *last = w;
      last = &w->nextWoken;
      ++satisfied;
    }
    node = next;
  }
  *last = woken_;
  woken_ = first;
  return satisfied;
}

uint32_t CWaitable::Waiters() const {
  std::lock_guard<std::mutex> lock(lock_);
  uint32_t n = 0;
  for (const WaiterNode* node = head_; node; node = node->next) {
    if (node->waiter->result.load(std::memory_order_relaxed) == detail::kPending) ++n;
  }
  return n;
}

// --- 5. Wait contexts ---

namespace internal {

namespace {

// Constant-initialised with trivial destructors: usable by exit-time
// destructors of other objects.
std::mutex& ContextListLock() {
  static std::mutex lock;
  return lock;
}
WaitContext* g_contexts = nullptr;  // under ContextListLock()

}  // namespace

WaitContext::WaitContext() {
  std::lock_guard<std::mutex> list(ContextListLock());
  nextContext = g_contexts;
  if (g_contexts) g_contexts->prevContext = this;
  g_contexts = this;
}

WaitContext::~WaitContext() {
  {
    std::lock_guard<std::mutex> list(ContextListLock());
    if (prevContext) {
      prevContext->nextContext = nextContext;
    } else {
      g_contexts = nextContext;
    }
    if (nextContext) nextContext->prevContext = prevContext;
  }
  // A signaller that woke this thread's last wait, or the Resume that let
  // it run, may still be inside WakeContext.
  while (notifying.load(std::memory_order_acquire) != 0) sched_yield();
}

// An event count: the sleeper reads `wakeups`, tests its conditions, and
// sleeps only while `wakeups` still holds what it read; a waker changes a
// condition, then raises `wakeups`. `sleepers` spares the waker the system
// call when nobody sleeps: either the sleeper sees the raised count or the
// waker sees the sleeper (both sequentially consistent).
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void WakeContext(WaitContext& context) {
  context.wakeups.fetch_add(1);
  if (context.sleepers.load() != 0) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&context.wakeups), FUTEX_WAKE_PRIVATE,
            INT32_MAX, nullptr, nullptr, 0);
  }
}

void SleepContext(WaitContext& context, uint32_t seen, int64_t timeoutNs) {
  context.sleepers.fetch_add(1);
  if (context.wakeups.load() == seen) {
    timespec limit{};
    if (timeoutNs != kNoTimeout) {
      limit.tv_sec = static_cast<time_t>(timeoutNs / 1'000'000'000);
      limit.tv_nsec = static_cast<decltype(limit.tv_nsec)>(timeoutNs % 1'000'000'000);
    }
    // Returns at once when the count has moved; EINTR and spurious returns
    // are the caller's loop's business.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&context.wakeups), FUTEX_WAIT_PRIVATE, seen,
            timeoutNs != kNoTimeout ? &limit : nullptr, nullptr, 0);
  }
  context.sleepers.fetch_sub(1);
}

namespace {

// Waking a thread that sleeps costs a system call on each side and, when
// its processor has gone idle, the time that processor takes to come back:
// tens of microseconds on a virtual machine, where a round trip to another
// thread (the file device's I/O thread) is otherwise a few microseconds of
// work. So a wait that finds nothing to take first watches its wake-up word
// for up to kSpinNs; a signaller that comes meanwhile finds no sleeper and
// makes no system call. The spinner offers its processor to any other
// thread ready on it every kSpinYieldNs, so that with fewer cores than
// ready threads it holds them up little, and a process confined to one
// processor does not spin at all (the signaller could not run meanwhile).
// kSpinNs covers the I/O thread's open of a small file with room to spare:
// a watch too short for it puts both sides of the exchange to sleep, and
// each later hand-off of the exchange then finds the other side asleep.
constexpr int64_t kSpinNs = 20'000;
constexpr int64_t kSpinYieldNs = 500;

// Read once: the affinity the process starts with.
bool CanSpin() {
  static const bool several = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return several;
}

int64_t HostMonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Returns once `wakeups` has moved from `seen` or limitNs of host time have
// passed.
void SpinContext(const WaitContext& context, uint32_t seen, int64_t limitNs) {
  const int64_t start = HostMonotonicNs();
  int64_t lastYield = start;
  for (;;) {
    // The clock is read every few pauses only: it costs more than one.
    for (int i = 0; i < 16; ++i) {
      if (context.wakeups.load(std::memory_order_acquire) != seen) return;
      CpuPause();
    }
    const int64_t now = HostMonotonicNs();
    if (now - start >= limitNs) return;
    if (now - lastYield >= kSpinYieldNs) {
      sched_yield();
      lastYield = HostMonotonicNs();
    }
  }
}

enum class Wake : uint8_t {
  kDone,     // a signaller satisfied the waiter
  kRecheck,  // a resume or the deadline: look at the objects again
};

// Blocks on the context until a signaller satisfies `w` (may be null: a
// sleep), the thread is resumed past `resumes`, or a finite deadline passes
// while the thread is not suspended.
Wake Block(WaitContext& context, const Waiter* w, uint32_t resumes, bool finite,
           int64_t deadline) {
  // Sleeps do not spin: nobody signals them.
  bool spun = w == nullptr || !CanSpin();
  for (;;) {
    const uint32_t seen = context.wakeups.load(std::memory_order_acquire);
    if (w && w->done.load(std::memory_order_acquire)) return Wake::kDone;
    if (context.resumes.load() != resumes) return Wake::kRecheck;
    int64_t timeout = kNoTimeout;
    // A suspended thread stays blocked until resumed, time-out or not.
    const bool suspended = context.suspendCount.load() != 0;
    if (finite && !suspended) {
      const int64_t remaining = deadline - ClockNowNs();
      if (remaining <= 0) return Wake::kRecheck;
      // Manual time moves only through AdvanceClock, which wakes everyone.
      if (CurrentClockMode() != ClockMode::kManual) timeout = remaining;
    }
    // Once per block, and never past the time-out; a suspended thread has
    // nothing to watch for but its resume. Whether or not the word moved,
    // the conditions and the time-out are looked at again after it.
    if (!spun && !suspended) {
      spun = true;
      SpinContext(context, seen, timeout == kNoTimeout || timeout > kSpinNs ? kSpinNs : timeout);
      continue;
    }
    SleepContext(context, seen, timeout);
  }
}

// The last step of a wait that linked its nodes: the record must outlive
// the signaller that claimed it (until it has woken the waiter) and every
// signal scope that pinned it.
void Leave(WaitContext& context, const Waiter& w, bool claimed) {
  for (;;) {
    const uint32_t seen = context.wakeups.load(std::memory_order_acquire);
    const bool woken = !claimed || w.done.load(std::memory_order_acquire);
    if (woken && w.pins.load(std::memory_order_acquire) == 0) return;
    SleepContext(context, seen, kNoTimeout);
  }
}

bool Expired(const WaitContext& context, bool finite, int64_t deadline) {
  return finite && context.suspendCount.load() == 0 && deadline - ClockNowNs() <= 0;
}

}  // namespace

// --- 6. The blocking loop ---

namespace {

// The locks of one wait's objects: a lock set, or for the common wait on
// one object just its lock.
class ObjectLocks {
 public:
  ObjectLocks(CWaitable* const* objects, uint32_t count) {
    if (count == 1) {
      single_ = objects[0];
      return;
    }
    for (uint32_t i = 0; i < count; ++i) many_.Insert(objects[i]);
  }
  void Lock() {
    if (single_) {
      WaitAccess::Lock(single_).lock();
    } else {
      many_.Lock();
    }
  }
  void Unlock() {
    if (single_) {
      WaitAccess::Lock(single_).unlock();
    } else {
      many_.Unlock();
    }
  }

 private:
  CWaitable* single_ = nullptr;
  LockSet many_;
};

// A wait's limit: none, a duration that starts when the wait must block, or
// a fixed time on the pf clock.
struct Limit {
  bool finite = false;
  bool absolute = false;
  int64_t ns = 0;
  int64_t Deadline() const { return !finite ? 0 : absolute ? ns : ClockNowNs() + ns; }
};

uint32_t WaitFor(CWaitable* const* objects, uint32_t count, bool waitAll, Limit limit) {
  WaitContext& context = CurrentWaitContext();
  const bool finite = limit.finite;

  if (count == 0) {  // a sleep
    const int64_t deadline = limit.Deadline();
    // From here the deadline is fixed: IsThreadSleeping may say so.
    struct SleepMark {
      WaitContext& context;
      explicit SleepMark(WaitContext& c) : context(c) {
        context.sleepingThread.store(CurrentThreadId(), std::memory_order_release);
      }
      ~SleepMark() { context.sleepingThread.store(0, std::memory_order_release); }
    } mark(context);
    for (;;) {
      const uint32_t resumes = context.resumes.load();
      if (Expired(context, finite, deadline)) return kWaitTimeout;
      Block(context, nullptr, resumes, finite, deadline);
    }
  }

  Waiter w;
  w.context = &context;
  w.threadId = CurrentThreadId();
  w.objects = objects;
  w.count = count;
  w.waitAll = waitAll && count > 1;
  ObjectLocks set(objects, count);

  // Taken before the objects are examined, so a resume that comes while
  // they are makes the waiter look again.
  uint32_t resumes = context.resumes.load();
  set.Lock();
  if (TrySatisfy(w)) {
    set.Unlock();
    return w.result.load(std::memory_order_relaxed);
  }
  // The time-out runs from the moment the wait finds nothing to take: a
  // wait that is satisfied at once never reads the clock.
  const int64_t deadline = limit.Deadline();
  if (Expired(context, finite, deadline)) {
    set.Unlock();
    return kWaitTimeout;
  }
  for (uint32_t i = 0; i < count; ++i) {
    WaiterNode& node = w.nodes[i];
    node.waiter = &w;
    node.object = objects[i];
    node.index = i;
    WaitAccess::Link(&node);
  }
  w.linked = count;
  w.seenResumes = resumes;
  set.Unlock();

  bool claimed = false;  // by a signaller, who wakes the waiter once it lets go
  bool locked = false;   // the set, by a look of the waiter's own
  for (;;) {
    if (Block(context, &w, resumes, finite, deadline) == Wake::kDone) break;
    resumes = context.resumes.load();
    set.Lock();
    locked = true;
    claimed = w.result.load(std::memory_order_relaxed) != detail::kPending;
    if (!claimed && !TrySatisfy(w)) {
      if (!Expired(context, finite, deadline)) {
        w.seenResumes = resumes;
        set.Unlock();
        locked = false;
        continue;
      }
      w.result.store(kWaitTimeout, std::memory_order_relaxed);
    }
    break;
  }
  // Whoever satisfied the waiter unlinked the node it came through (a
  // signaller) or all of them (the waiter itself); a wait-any satisfied by
  // a signaller still has its other nodes.
  if (locked) {
    UnlinkRemaining(w);
    set.Unlock();
  } else if (w.linked != 0) {
    set.Lock();
    UnlinkRemaining(w);
    set.Unlock();
  }
  Leave(context, w, claimed);
  return w.result.load(std::memory_order_relaxed);
}

}  // namespace

uint32_t WaitCore(CWaitable* const* objects, uint32_t count, bool waitAll, int64_t timeoutNs) {
  return WaitFor(objects, count, waitAll, Limit{timeoutNs != kNoTimeout, false, timeoutNs});
}

uint32_t WaitCoreUntil(CWaitable* const* objects, uint32_t count, bool waitAll,
                       int64_t deadlineNs) {
  return WaitFor(objects, count, waitAll, Limit{deadlineNs != kNoTimeout, true, deadlineNs});
}

void SuspendPoint() {
  WaitContext& context = CurrentWaitContext();
  for (;;) {
    const uint32_t seen = context.wakeups.load(std::memory_order_acquire);
    if (context.suspendCount.load() == 0) return;
    SleepContext(context, seen, kNoTimeout);
  }
}

void NotifyClockChanged() {
  // The list's lock keeps every context alive while it is woken.
  std::lock_guard<std::mutex> list(ContextListLock());
  for (WaitContext* context = g_contexts; context; context = context->nextContext) {
    WakeContext(*context);
  }
}

}  // namespace internal

bool IsThreadSleeping(uint32_t threadId) {
  std::lock_guard<std::mutex> list(internal::ContextListLock());
  for (const internal::WaitContext* c = internal::g_contexts; c; c = c->nextContext) {
    if (c->sleepingThread.load(std::memory_order_acquire) == threadId) return true;
  }
  return false;
}

// --- 7. WaitOne / WaitMany ---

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
