#pragma once
// hxgl::CPhysWorkerPool: a set of physics worker threads started together,
// kicked together and waited for with one wait on all their done events.
//
// Only the active workers take part in a round: SetActiveCount suspends the
// others at their next wait (suspension is cooperative), so a round kicks
// and waits for the first activeCount workers only; a suspended worker
// would never set its done event.

#include <cstdint>

#include "engine/core/threads/phys_worker_thread.h"
#include "engine/physics/rigid/phys_array.h"

namespace pf::os {
class CWaitable;
}

namespace hxgl {

class IMemoryAllocator;

class CPhysWorkerPool {
 public:
  explicit CPhysWorkerPool(IMemoryAllocator* allocator = nullptr) : allocator(allocator) {}
  ~CPhysWorkerPool();
  CPhysWorkerPool(const CPhysWorkerPool&) = delete;
  CPhysWorkerPool& operator=(const CPhysWorkerPool&) = delete;

  int32_t Count() const { return workers.count; }

  IMemoryAllocator* allocator;  // the block of records comes from it
  PhysWorkerThread* block = nullptr;
  PhysArray<PhysWorkerThread*> workers;
  PhysArray<pf::os::CWaitable*> doneEvents;
  int32_t activeCount = 0;
};

// Starts `count` workers at `priority`, each with `argument` and `body`, and
// resumes them. On any failure every worker started so far is stopped, the
// block and the arrays are freed, and false is returned.
bool StartPool(CPhysWorkerPool* pool, int32_t count, int32_t priority, void* argument, PhysWorkerBody body);
// Stops every worker in order, then frees the block and the arrays.
void StopPool(CPhysWorkerPool* pool);
// n clamped to 1 .. the worker count (a pool with workers always has one
// active: a round without any would never end).
void SetActiveCount(CPhysWorkerPool* pool, int32_t n);

// One round: every active worker's done event reset, then its kick set;
// then one wait on all their done events, without time-out.
void KickPool(CPhysWorkerPool* pool);
void WaitPool(CPhysWorkerPool* pool);

}  // namespace hxgl
