#pragma once
// CWorkerThread: a kickable worker. Its work function runs once per kick on
// a hxgl::CDX9SimpleThread; between rounds the thread is idle and sleeps on
// its start event.
//
// A kick while a round runs keeps the worker busy until one more round has
// run, so WaitIdle after Kick never returns before a round that started
// after the kick has finished. Kicks that arrive before the worker wakes
// fold into one round.
//
// The worker's state is one atomic word, so a kick, the end of a round and
// IsIdle take no lock: a kick sets the start event only when the worker
// sleeps on it, and the worker sets its idle event only when someone waits
// in WaitIdle. The record's lock serialises SetIdle and the registration of
// idle waits.

#include <atomic>
#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
class CDX9SimpleThread;
}  // namespace hxgl

namespace pf::os {
class CEvent;
}

class CWorkerThread {
 public:
  using WorkFunction = void (*)();

  CWorkerThread() = default;
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Creates the thread on the global system object and then the record's
  // lock (without a lock the global resource lock serves) and idle event.
  // The worker is idle until the first kick. False when no thread could be
  // made; the record then has no thread, and Kick, WaitIdle and Stop do
  // nothing but release the lock and the event. A null work function, or a
  // record that still has a thread, is refused (false) with the record left
  // as it is.
  bool Start(WorkFunction work, int32_t priorityIndex, uint32_t stackSize, const char* name);

  // Marks the worker busy, then wakes it if it sleeps.
  void Kick();
  bool IsIdle() const;
  void SetIdle(bool idle);
  void RequestQuit() { quit_.store(1, std::memory_order_release); }
  bool IsQuitting() const { return quit_.load(std::memory_order_acquire) != 0; }
  // Empties a record that has no thread.
  void Clear();
  // Sleeps until the worker is idle (polls, yielding between polls, in the
  // unlikely case that Start could not make the idle event).
  void WaitIdle();
  // One step of WaitIdle, for a caller that waits on several workers at
  // once: null when the worker is idle (or has no thread); else the event
  // its next transition to idle sets, after which the caller looks again.
  // Without an idle event it polls until idle and returns null.
  pf::os::CEvent* PrepareIdleWait();
  // Waits for idle, ends the loop, joins the thread and drops the thread,
  // the lock and the idle event.
  void Stop();

  hxgl::CDX9SimpleThread* GetThread() const { return thread_; }
  hxgl::CDX9CriticalSection* GetLock() const { return lock_; }

 private:
  // State bits. A record is busy (not idle) from construction and Clear
  // until Start.
  static constexpr uint32_t kBusy = 1;
  // Set by a kick, cleared when a round starts; a round that ends with it
  // set is followed by another instead of the worker going idle.
  static constexpr uint32_t kKickPending = 2;
  // The worker waits, or is about to wait, on its start event; the kick
  // that clears this sets the event.
  static constexpr uint32_t kSleeping = 4;
  // Someone waits in WaitIdle; the worker going idle clears this and sets
  // the idle event.
  static constexpr uint32_t kIdleWaiter = 8;

  static uint32_t Loop(hxgl::CDX9SimpleThread* thread, void* record);
  // The end of a round: false when a kick came during it; else the worker
  // is now idle and asleep, and its idle waiters are woken.
  bool EndRound();
  void MarkIdle();
  void EnterLock();
  void LeaveLock();

  hxgl::CDX9SimpleThread* thread_ = nullptr;
  hxgl::CDX9CriticalSection* lock_ = nullptr;
  WorkFunction work_ = nullptr;
  // Manual reset, made by Start and dropped by Stop (outside the record:
  // records that hold a worker keep a standard layout).
  pf::os::CEvent* idleEvent_ = nullptr;
  std::atomic<uint32_t> state_{kBusy};
  std::atomic<uint8_t> quit_{0};
};
