#pragma once
// Threads on pthreads, with the Win32 life cycle the engine expects:
// created suspended, named, given an advisory priority, resumed, then joined
// through a wait and the exit code.

#include <cstdint>
#include <string>

#include "pf/os/wait.h"

namespace pf::os {

inline constexpr uint32_t kStillActive = 259;
// Stacks: the request doubled, never under this (64-bit code and the
// sanitizers outgrow the small stacks the engine asks for). A request of 0
// means the Win32 default of 1 MiB, so 2 MiB.
inline constexpr uint32_t kMinimumStackBytes = 128 * 1024;

class CThread : public CWaitable {
 public:
  using Entry = uint32_t (*)(void* arg);

  // Returns a thread holding one reference, or null with the last error set
  // (null entry: ERROR_INVALID_PARAMETER). A thread created suspended runs
  // nothing until resumed; if its last reference goes first, it ends
  // without running its entry.
  static CThread* Create(Entry entry, void* arg, uint32_t stackBytes, bool suspended);

  // Returns the previous suspend count, or 0xFFFFFFFF on failure.
  uint32_t Resume();
  // Cooperative: takes effect at the thread's next pf wait or Sleep, where
  // the thread then blocks until resumed (a thread already blocked in a
  // wait takes nothing while suspended). Fails past a count of 127.
  uint32_t Suspend();

  // Win32 priority number (-15..15; else false, ERROR_INVALID_PARAMETER).
  // Lowering sets a per-thread nice value (-1: 5, -2: 10, lower: 19);
  // raising is recorded but not applied.
  bool SetPriority(int winPriority);
  int Priority() const;

  // The kernel name is cut to 15 bytes; Name() keeps the whole one.
  bool SetName(const char* name);
  std::string Name() const;

  // 0 when the thread has ended, 258 on time-out.
  uint32_t Wait(uint32_t ms);
  // kStillActive while the thread runs.
  uint32_t ExitCode() const;
  uint32_t Id() const;
  uint32_t StackBytes() const;

  void AddRef();
  // Dropping the last reference of a running thread detaches it.
  void Release();

 protected:
  bool IsSignalledFor(uint32_t threadId) const override;  // has ended
  void Acquire(uint32_t threadId) override;

 private:
  CThread();
  ~CThread() override;
  struct Impl;
  Impl* impl_;
  friend struct ThreadAccess;
};

// Same object, one more reference; null when no pf thread has that id
// (ERROR_INVALID_PARAMETER). An ended thread can be opened while someone
// still holds it.
CThread* OpenThread(uint32_t id);
// Never 0; unique for the process. Threads pf did not create (main) get one
// on first use.
uint32_t CurrentThreadId();
// The calling pf thread, or null on a thread pf did not create (main).
CThread* CurrentThread();
// Name of the calling thread as set through SetName (empty when unnamed).
std::string CurrentThreadName();

// Maps the engine's priority index 0..6 to Win32 priorities; other indexes
// give normal (0).
int PriorityFromIndex(int index);

}  // namespace pf::os
