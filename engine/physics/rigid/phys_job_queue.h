#pragma once
// hxgl::CPhysJobQueue: the locked first-in first-out queue of job pointers
// that a physics worker pool drains.
//
// The kicker queues a whole round before it kicks, and the workers only
// take: a push onto a full queue grows it (the round must fit, and no
// worker would take an entry before the kick).

#include <cstdint>

#include "engine/physics/rigid/phys_ring_queue.h"

namespace hxgl {

class CDX9CriticalSection;
struct PhysJobDispatcher;

class CPhysJobQueue {
 public:
  static constexpr int32_t kReservedJobs = 256;

  CPhysJobQueue() = default;
  // Drops the lock reference and frees the ring.
  ~CPhysJobQueue() { Destroy(); }
  CPhysJobQueue(const CPhysJobQueue&) = delete;
  CPhysJobQueue& operator=(const CPhysJobQueue&) = delete;

  // The lock (from the global system object; without one the global
  // resource lock serves) and room for 256 jobs. False when either is
  // refused; the queue is then empty and without a lock.
  bool Init();
  void Destroy();

  // Room for n jobs; false when refused.
  bool Reserve(int32_t n);
  // False only when a full queue cannot grow.
  bool Push(void* job);
  // The job at the head, or null when the queue is empty.
  void* Pop();
  int32_t Count();
  int32_t Capacity() const { return ring_.Capacity(); }

  // The dispatcher the queue belongs to (null for a queue of its own).
  PhysJobDispatcher* dispatcher = nullptr;

 private:
  CDX9CriticalSection* lock_ = nullptr;
  CPhysRingQueue<void*> ring_;
};

}  // namespace hxgl
