#include "engine/core/threads/worker_thread.h"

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
  idle_ = 1;
  kickPending_ = 0;
  quit_.store(0, std::memory_order_release);
  thread_ = hxgl::CDX9SimpleThread::Create(priorityIndex, hxgl::GetGlobalSystem(), &Loop, this,
                                          stackSize, name);
  // The thread sleeps on its start event until the first kick, so it cannot
  // look at the lock before the lock is in place.
  if (lock_ == nullptr) lock_ = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  return thread_ != nullptr;
}

void CWorkerThread::Kick() {
  // Without a thread nothing would ever clear the busy mark again.
  if (thread_ == nullptr) return;
  EnterLock();
  idle_ = 0;
  kickPending_ = 1;
  LeaveLock();
  thread_->GetStartEvent()->Set();
}

bool CWorkerThread::IsIdle() {
  EnterLock();
  const bool idle = idle_ != 0;
  LeaveLock();
  return idle;
}

void CWorkerThread::SetIdle(bool idle) {
  EnterLock();
  idle_ = idle ? 1 : 0;
  LeaveLock();
}

void CWorkerThread::Clear() {
  thread_ = nullptr;
  lock_ = nullptr;
  work_ = nullptr;
  idle_ = 0;
  kickPending_ = 0;
  quit_.store(0, std::memory_order_release);
}

void CWorkerThread::WaitIdle() {
  if (thread_ == nullptr) return;
  while (!IsIdle()) pf::os::Sleep(0);
}

void CWorkerThread::Stop() {
  if (thread_ != nullptr) {
    WaitIdle();
    RequestQuit();
    hxgl::JoinAndRelease(&thread_);
  }
  ReleaseAndClear(&lock_);
}

uint32_t CWorkerThread::Loop(hxgl::CDX9SimpleThread* thread, void* record) {
  CWorkerThread* self = static_cast<CWorkerThread*>(record);
  // The thread procedure has already waited for the first kick.
  while (!self->IsQuitting()) {
    self->EnterLock();
    self->kickPending_ = 0;
    self->LeaveLock();
    self->work_();
    self->EnterLock();
    if (self->kickPending_ == 0) self->idle_ = 1;
    self->LeaveLock();
    pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
  }
  self->SetIdle(true);
  return 0;
}
