#include "engine/core/threads/worker_thread.h"

#include <new>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "pf/os/sync.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"

void CWorkerThread::EnterLock() { EnterLockOrGlobal(lock_); }
void CWorkerThread::LeaveLock() { LeaveLockOrGlobal(lock_); }

bool CWorkerThread::Start(WorkFunction work, int32_t priorityIndex, uint32_t stackSize,
                          const char* name) {
  if (thread_ != nullptr || work == nullptr) return false;
  work_ = work;
  // Idle, and asleep on the start event the thread procedure waits on
  // before the first round: the first kick sets it.
  state_.store(kSleeping);
  quit_.store(0, std::memory_order_release);
  thread_ = hxgl::CDX9SimpleThread::Create(priorityIndex, hxgl::GetGlobalSystem(), &Loop, this,
                                          stackSize, name);
  // The thread sleeps on its start event until the first kick, so it cannot
  // look at the lock or the idle event before they are in place.
  if (lock_ == nullptr) lock_ = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  if (idleEvent_ == nullptr) idleEvent_ = new (std::nothrow) pf::os::CEvent(true, false);
  return thread_ != nullptr;
}

void CWorkerThread::Kick() {
  // Without a thread nothing would ever clear the busy mark again.
  if (thread_ == nullptr) return;
  uint32_t state = state_.load();
  while (!state_.compare_exchange_weak(state, (state | kBusy | kKickPending) & ~kSleeping)) {
  }
  // Only the kick that found the worker asleep wakes it; an awake worker
  // sees the pending kick when its round ends.
  if ((state & kSleeping) != 0) thread_->GetStartEvent()->Set();
}

bool CWorkerThread::IsIdle() const { return (state_.load() & kBusy) == 0; }

void CWorkerThread::MarkIdle() {
  const uint32_t before = state_.fetch_and(~(kBusy | kIdleWaiter));
  if ((before & kIdleWaiter) != 0 && idleEvent_ != nullptr) idleEvent_->Set();
}

void CWorkerThread::SetIdle(bool idle) {
  EnterLock();
  if (idle) {
    MarkIdle();
  } else {
    state_.fetch_or(kBusy);
  }
  LeaveLock();
}

void CWorkerThread::Clear() {
  thread_ = nullptr;
  lock_ = nullptr;
  work_ = nullptr;
  idleEvent_ = nullptr;
  state_.store(kBusy);
  quit_.store(0, std::memory_order_release);
}

void CWorkerThread::WaitIdle() {
  while (pf::os::CEvent* idle = PrepareIdleWait()) pf::os::WaitOne(idle, pf::os::kInfinite);
}

pf::os::CEvent* CWorkerThread::PrepareIdleWait() {
  if (thread_ == nullptr || IsIdle()) return nullptr;
  if (idleEvent_ == nullptr) {
    while (!IsIdle()) pf::os::Sleep(0);
    return nullptr;
  }
  // Reset before the registration, so the Set of the next idle transition
  // comes after the reset; a stale Set only makes the caller look again.
  EnterLock();
  idleEvent_->Reset();
  const uint32_t before = state_.fetch_or(kIdleWaiter);
  LeaveLock();
  return (before & kBusy) != 0 ? idleEvent_ : nullptr;
}

void CWorkerThread::Stop() {
  if (thread_ != nullptr) {
    WaitIdle();
    RequestQuit();
    hxgl::JoinAndRelease(&thread_);
  }
  ReleaseAndClear(&lock_);
  delete idleEvent_;
  idleEvent_ = nullptr;
}

bool CWorkerThread::EndRound() {
  uint32_t state = state_.load();
  do {
    if ((state & kKickPending) != 0) return false;
  } while (!state_.compare_exchange_weak(state, (state & ~(kBusy | kIdleWaiter)) | kSleeping));
  if ((state & kIdleWaiter) != 0 && idleEvent_ != nullptr) idleEvent_->Set();
  return true;
}

uint32_t CWorkerThread::Loop(hxgl::CDX9SimpleThread* thread, void* record) {
  CWorkerThread* self = static_cast<CWorkerThread*>(record);
  // The thread procedure has already waited for the first kick.
  while (!self->IsQuitting()) {
    // Kicks from here on run another round after this one.
    self->state_.fetch_and(~kKickPending);
    self->work_();
    if (self->EndRound()) pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
  }
  self->SetIdle(true);
  return 0;
}
