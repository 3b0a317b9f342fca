#pragma once
// Locks, events, semaphores and mutexes.

#include <mutex>
#include <cstdint>
#include <string>

#include "pf/os/wait.h"

namespace pf::os {

// Recursive lock (the engine's critical section).
class CCriticalSection {
 public:
  CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter();
  bool TryEnter();
  void Leave();

 private:
  std::recursive_mutex mutex_;
};

// Holds a CCriticalSection for a scope.
class CScopedLock {
 public:
  explicit CScopedLock(CCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
  ~CScopedLock() { lock_.Leave(); }
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

 private:
  CCriticalSection& lock_;
};

// A 32-bit word: compare-and-swap 0 -> 1 with a pause, store 0 to release.
// Not re-entrant.
class CSpinLock {
 public:
  void Lock();
  bool TryLock();
  void Unlock();
  uint32_t* Word() { return &word_; }

 private:
  alignas(4) uint32_t word_ = 0;
};

class CEvent : public CWaitable {
 public:
  CEvent(bool manualReset, bool initialState);
  ~CEvent() override;

  void Set();
  void Reset();
  // Releases only the threads waiting at this moment (all of them for a
  // manual-reset event, one for auto-reset) and leaves the event reset.
  void Pulse();
  bool IsSet() const;

 protected:
  bool IsSignalledFor(uint32_t threadId) const override;
  void Acquire(uint32_t threadId) override;

 private:
  const bool manualReset_;
  bool signalled_;
};

class CSemaphore : public CWaitable {
 public:
  // A maximum under 1 counts as 1; the initial count is clamped to
  // 0..maximum.
  CSemaphore(int32_t initialCount, int32_t maximumCount);
  ~CSemaphore() override;

  // False (ERROR_TOO_MANY_POSTS 298) when the count would pass the maximum;
  // the count is then unchanged. A count under 1: false,
  // ERROR_INVALID_PARAMETER.
  bool Release(int32_t count, int32_t* previous = nullptr);
  int32_t Count() const;

 protected:
  bool IsSignalledFor(uint32_t threadId) const override;
  void Acquire(uint32_t threadId) override;

 private:
  int32_t count_;
  const int32_t maximum_;
};

// Recursive mutex with an owner. Named mutexes are shared by name inside the
// process: creating one that exists returns the same object with one more
// reference and sets the last error to ERROR_ALREADY_EXISTS (183); the
// initial-owner request then does not apply. A mutex whose owner ends stays
// owned (abandonment is not modelled). Once the window group (pf_wnd) is
// linked, a name held by another process of the same user and application
// also reports 183, for the program's single-instance check (pf/wnd.h).
class CMutex : public CWaitable {
 public:
  // Returns a mutex holding one reference (null only when out of memory).
  // The last error is 183 when a named mutex already existed, else 0. An
  // empty name is no name.
  static CMutex* Create(bool initialOwner, const char* name = nullptr);

  // ReleaseMutex: false (ERROR_NOT_OWNER 288) when the caller does not own
  // it. Each successful wait needs one release.
  bool Release();
  // Drops the caller's reference (CloseHandle). The name is freed with the
  // last reference.
  void Close();

 protected:
  bool IsSignalledFor(uint32_t threadId) const override;
  void Acquire(uint32_t threadId) override;

 private:
  CMutex();
  ~CMutex() override;
  std::string name_;
  uint32_t owner_ = 0;
  uint32_t recursion_ = 0;
  uint32_t references_ = 1;
};

inline constexpr uint32_t kErrorTooManyPosts = 298;

}  // namespace pf::os
