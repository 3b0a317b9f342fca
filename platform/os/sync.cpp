// Locks, events, semaphores and mutexes.
//
//   1. CCriticalSection, CSpinLock.
//   2. CEvent.
//   3. CSemaphore.
//   4. CMutex and the table of named mutexes.
//
// The waitable objects change their state under their own lock and hand
// the new state to the waiters at once (CWaitable::WakeWaiters). A change
// that may satisfy a waiter is made inside a signal scope, which also locks
// the objects of any wait-all linked on the object; a change that satisfies
// nobody, or a read, needs only the object's own lock.

#include "pf/os/sync.h"

#include <sched.h>

#include <map>
#include <new>

#include "pf/os/error.h"
#include "pf/os/thread.h"
#include "platform/os/internal.h"
#include "platform/os/wait_internal.h"

namespace pf::os {

// --- 1. Locks ---

void CCriticalSection::Enter() { mutex_.lock(); }
bool CCriticalSection::TryEnter() { return mutex_.try_lock(); }
void CCriticalSection::Leave() { mutex_.unlock(); }

namespace {

// Spins this long before giving the processor away: on a machine with fewer
// cores than busy threads the holder may be waiting for one.
constexpr int kSpinsBeforeYield = 1024;

}  // namespace

bool CSpinLock::TryLock() {
  uint32_t expected = 0;
  return __atomic_compare_exchange_n(&word_, &expected, 1u, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED);
}

void CSpinLock::Lock() {
  int spins = 0;
  while (!TryLock()) {
    // Read-only spin until the word looks free, so waiting cores do not
    // keep stealing the cache line from the holder.
    while (__atomic_load_n(&word_, __ATOMIC_RELAXED) != 0) {
      internal::CpuPause();
      if (++spins >= kSpinsBeforeYield) {
        spins = 0;
        sched_yield();
      }
    }
  }
}

void CSpinLock::Unlock() { __atomic_store_n(&word_, 0u, __ATOMIC_RELEASE); }

// --- 2. CEvent ---

CEvent::CEvent(bool manualReset, bool initialState)
    : manualReset_(manualReset), signalled_(initialState) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
  internal::SignalScope scope(this);
  signalled_ = true;
  WakeWaiters();
}

void CEvent::Reset() {
  std::lock_guard<std::mutex> lock(WaitAccess::Lock(this));
  signalled_ = false;
}

void CEvent::Pulse() {
  internal::SignalScope scope(this);
  // The waiters present take the signal now (an auto-reset event is reset
  // by the first one); nobody can arrive before it is cleared.
  signalled_ = true;
  WakeWaiters();
  signalled_ = false;
}

bool CEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(WaitAccess::Lock(this));
  return signalled_;
}

bool CEvent::IsSignalledFor(uint32_t) const { return signalled_; }

void CEvent::Acquire(uint32_t) {
  if (!manualReset_) signalled_ = false;
}

// --- 3. CSemaphore ---

namespace {

int32_t ValidMaximum(int32_t maximum) { return maximum < 1 ? 1 : maximum; }

int32_t ValidInitial(int32_t initial, int32_t maximum) {
  if (initial < 0) return 0;
  return initial > ValidMaximum(maximum) ? ValidMaximum(maximum) : initial;
}

}  // namespace

CSemaphore::CSemaphore(int32_t initialCount, int32_t maximumCount)
    : count_(ValidInitial(initialCount, maximumCount)), maximum_(ValidMaximum(maximumCount)) {}

CSemaphore::~CSemaphore() = default;

bool CSemaphore::Release(int32_t count, int32_t* previous) {
  if (count <= 0) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  internal::SignalScope scope(this);
  if (static_cast<int64_t>(count_) + count > maximum_) {
    SetLastError(kErrorTooManyPosts);
    return false;
  }
  if (previous) *previous = count_;
  count_ += count;
  WakeWaiters();
  return true;
}

int32_t CSemaphore::Count() const {
  std::lock_guard<std::mutex> lock(WaitAccess::Lock(this));
  return count_;
}

bool CSemaphore::IsSignalledFor(uint32_t) const { return count_ > 0; }

void CSemaphore::Acquire(uint32_t) { --count_; }

// --- 4. CMutex ---

namespace {

// Named mutexes by name. The table and every mutex's reference count are
// guarded by NameLock(). Never destroyed: exit-time destructors may still
// close mutexes.
std::mutex& NameLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, CMutex*>& Names() {
  static auto* names = new std::map<std::string, CMutex*>();
  return *names;
}

// Guarded by NameLock(). Plain function pointers set before main, so a
// static mutex created early still sees them.
internal::NamedMutexHooks& Hooks() {
  static internal::NamedMutexHooks hooks;
  return hooks;
}

}  // namespace

void internal::SetNamedMutexHooks(const NamedMutexHooks& hooks) {
  std::lock_guard<std::mutex> names(NameLock());
  Hooks() = hooks;
}

CMutex::CMutex() = default;
CMutex::~CMutex() = default;

CMutex* CMutex::Create(bool initialOwner, const char* name) {
  const bool named = name && name[0] != '\0';
  std::unique_lock<std::mutex> names(NameLock(), std::defer_lock);
  if (named) {
    names.lock();
    auto it = Names().find(name);
    if (it != Names().end()) {
      // The existing object, as it is: the initial owner request does not
      // apply to it.
      ++it->second->references_;
      SetLastError(kErrorAlreadyExists);
      return it->second;
    }
  }
  CMutex* mutex = new (std::nothrow) CMutex();
  if (!mutex) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  // Another process holding the name makes this one an existing mutex:
  // the initial owner request does not apply, as above.
  internal::NamedMutexClaim claim = internal::NamedMutexClaim::kLocalOnly;
  if (named && Hooks().claim) claim = Hooks().claim(name);
  const bool elsewhere = claim == internal::NamedMutexClaim::kHeldElsewhere;
  if (initialOwner && !elsewhere) {
    mutex->owner_ = CurrentThreadId();
    mutex->recursion_ = 1;
  }
  if (named) {
    mutex->name_ = name;
    Names()[mutex->name_] = mutex;
  }
  SetLastError(elsewhere ? kErrorAlreadyExists : kErrorSuccess);
  return mutex;
}

bool CMutex::Release() {
  const uint32_t self = CurrentThreadId();
  internal::SignalScope scope(this);
  if (owner_ != self || recursion_ == 0) {
    SetLastError(kErrorNotOwner);
    return false;
  }
  if (--recursion_ == 0) {
    owner_ = 0;
    WakeWaiters();
  }
  return true;
}

void CMutex::Close() {
  {
    std::lock_guard<std::mutex> names(NameLock());
    if (--references_ != 0) return;
    if (!name_.empty()) {
      Names().erase(name_);
      if (Hooks().release) Hooks().release(name_.c_str());
    }
  }
  delete this;
}

bool CMutex::IsSignalledFor(uint32_t threadId) const {
  return owner_ == 0 || owner_ == threadId;
}

void CMutex::Acquire(uint32_t threadId) {
  owner_ = threadId;
  ++recursion_;
}

}  // namespace pf::os
