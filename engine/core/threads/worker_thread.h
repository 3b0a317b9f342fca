#pragma once
// CWorkerThread: a kickable worker. Its work function runs once per kick on
// a hxgl::CDX9SimpleThread; between rounds the thread is idle and sleeps on
// its start event.
//
// A kick while a round runs keeps the worker busy until one more round has
// run, so WaitIdle after Kick never returns before a round that started
// after the kick has finished. Kicks that arrive before the worker wakes
// fold into one round (the event is auto reset).

#include <atomic>
#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
class CDX9SimpleThread;
}  // namespace hxgl

class CWorkerThread {
 public:
  using WorkFunction = void (*)();

  CWorkerThread() = default;
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Creates the thread on the global system object and then the record's
  // lock (without a lock the global resource lock serves). The worker is
  // idle until the first kick. False when no thread could be made; the
  // record then has no thread, and Kick, WaitIdle and Stop do nothing but
  // release the lock. A null work function, or a record that still has a
  // thread, is refused (false) with the record left as it is.
  bool Start(WorkFunction work, int32_t priorityIndex, uint32_t stackSize, const char* name);

  // Marks the worker busy, then wakes it.
  void Kick();
  bool IsIdle();
  void SetIdle(bool idle);
  void RequestQuit() { quit_.store(1, std::memory_order_release); }
  bool IsQuitting() const { return quit_.load(std::memory_order_acquire) != 0; }
  // Empties a record that has no thread.
  void Clear();
  // Polls, yielding between polls, until the worker is idle.
  void WaitIdle();
  // Waits for idle, ends the loop, joins the thread and drops the thread
  // and the lock.
  void Stop();

  hxgl::CDX9SimpleThread* GetThread() const { return thread_; }
  hxgl::CDX9CriticalSection* GetLock() const { return lock_; }

 private:
  static uint32_t Loop(hxgl::CDX9SimpleThread* thread, void* record);
  void EnterLock();
  void LeaveLock();

  hxgl::CDX9SimpleThread* thread_ = nullptr;
  hxgl::CDX9CriticalSection* lock_ = nullptr;
  WorkFunction work_ = nullptr;
  // Both under the lock. kickPending_ is set by a kick and cleared when a
  // round starts; a round that ends with it set leaves the worker busy.
  uint8_t idle_ = 0;
  uint8_t kickPending_ = 0;
  std::atomic<uint8_t> quit_{0};
};
