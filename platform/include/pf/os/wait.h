#pragma once
// Waitable objects and the waits on them (WaitForSingleObject /
// WaitForMultipleObjects). One waiter-list implementation serves events,
// semaphores, mutexes and threads.

#include <cstdint>
#include <mutex>

namespace pf::os {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitAbandoned0 = 0x80;
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
inline constexpr uint32_t kMaximumWaitObjects = 64;

namespace detail {
struct Waiter;
struct WaiterNode;
}  // namespace detail

// Base of everything a thread can wait on. The derived object says whether
// it is signalled and what a satisfied wait takes from it (an auto-reset
// event resets, a semaphore counts down, a mutex gains an owner).
class CWaitable {
 public:
  CWaitable(const CWaitable&) = delete;
  CWaitable& operator=(const CWaitable&) = delete;

  // Waits blocked on this object and not yet satisfied (a wait-any that
  // lists it twice counts twice). Tests use it to know that waiters are in
  // place before a Set or Pulse.
  uint32_t Waiters() const;

 protected:
  CWaitable();
  virtual ~CWaitable();

  // Both run under the object's own lock, which a derived object also holds
  // while it changes its state; for a wait-all, under the locks of every
  // object in its list. Objects must outlive every wait on them.
  virtual bool IsSignalledFor(uint32_t threadId) const = 0;
  virtual void Acquire(uint32_t threadId) = 0;

  // Called by a derived object after it became signalled, while it holds
  // the signal scope of platform/os/wait_internal.h: wakes the waiters that
  // can now be satisfied, in arrival order. Returns how many were satisfied.
  uint32_t WakeWaiters() { return head_ != nullptr ? WakeLinked() : 0; }

 private:
  // Guards the derived object's state and the list below.
  mutable std::mutex lock_;
  detail::WaiterNode* head_ = nullptr;
  detail::WaiterNode* tail_ = nullptr;
  // Linked nodes of waits for all of several objects. While there are any,
  // a change that may satisfy waiters also locks those waits' objects.
  uint32_t waitAllNodes_ = 0;
  // Waiters satisfied under the current signal scope; they are woken once
  // the scope has let go of every lock, so a woken thread may destroy the
  // object at once.
  detail::Waiter* woken_ = nullptr;

  // WakeWaiters once a waiter is linked.
  uint32_t WakeLinked();

  friend struct WaitAccess;
};

// kWaitObject0 when signalled (and acquired), kWaitTimeout, or kWaitFailed
// with the last error set (null object: ERROR_INVALID_HANDLE).
//
// Every wait is a point where a suspended pf thread stops until resumed; a
// suspended thread takes nothing, even from an object that is signalled.
// Finite time-outs run on the pf clock: in manual mode only AdvanceClock
// ends them.
uint32_t WaitOne(CWaitable* object, uint32_t ms);

// waitAll = false: kWaitObject0 + the index of the first signalled object.
// waitAll = true: kWaitObject0 once all are signalled; all are acquired
// together or none. kWaitTimeout, or kWaitFailed for a bad list (count 0,
// over kMaximumWaitObjects, a duplicate in a wait-all: ERROR_INVALID_PARAMETER;
// a null entry: ERROR_INVALID_HANDLE).
uint32_t WaitMany(CWaitable* const* objects, uint32_t count, bool waitAll, uint32_t ms);

}  // namespace pf::os
