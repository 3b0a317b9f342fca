/*
 * Guards a growable ring of job pointers with one lock, falling back to the global resource lock
 * when Init found no system object.
 */
#include "engine/physics/rigid/phys_job_queue.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"

namespace hxgl {

bool CPhysJobQueue::Init() {
  // Destroying first lets Init run again without leaking an earlier lock.
  Destroy();
  if (CDX9System* system = GetGlobalSystem()) {
    lock_ = CDX9CriticalSection::Create(system);
    if (lock_ == nullptr) return false;
  }
  if (!ring_.Reserve(kReservedJobs)) {
    Destroy();
    return false;
  }
  return true;
}

// Takes no lock itself, so no other thread may still be using the queue.
void CPhysJobQueue::Destroy() {
  if (lock_ != nullptr) lock_->Release();
  lock_ = nullptr;
  ring_.Free();
}

bool CPhysJobQueue::Reserve(int32_t n) {
  EnterLockOrGlobal(lock_);
  const bool reserved = ring_.Reserve(n);
  LeaveLockOrGlobal(lock_);
  return reserved;
}

bool CPhysJobQueue::Push(void* job) {
  EnterLockOrGlobal(lock_);
  const bool pushed = ring_.Push(job);
  LeaveLockOrGlobal(lock_);
  return pushed;
}

void* CPhysJobQueue::Pop() {
  void* job = nullptr;
  EnterLockOrGlobal(lock_);
  if (!ring_.Pop(&job)) job = nullptr;
  LeaveLockOrGlobal(lock_);
  return job;
}

// The count may be out of date once the lock is left.
int32_t CPhysJobQueue::Count() {
  EnterLockOrGlobal(lock_);
  const int32_t count = ring_.Count();
  LeaveLockOrGlobal(lock_);
  return count;
}

}  // namespace hxgl
