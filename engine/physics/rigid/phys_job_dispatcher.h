#pragma once
// hxgl::PhysJobDispatcher: the island solver's two job queues and the two
// worker pools that drain them (solver jobs: blocks; integration jobs:
// batches of bodies), and the round every pool worker runs.
//
// The calling thread queues a whole round, kicks the pool and waits on all
// its done events; it never runs a job itself.

#include <cstdint>

#include "engine/physics/rigid/phys_job_queue.h"
#include "engine/physics/rigid/phys_worker_pool.h"

namespace hxgl {

struct PhysJobDispatcher {
  explicit PhysJobDispatcher(IMemoryAllocator* recordAllocator)
      : solverPool(recordAllocator), integrationPool(recordAllocator) {}

  int32_t jobCode = 0;  // the code of the round being queued
  CPhysJobQueue solverJobs;
  CPhysJobQueue integrationJobs;
  CPhysWorkerPool solverPool;
  CPhysWorkerPool integrationPool;
};

// Starts both pools (`count` workers each at `priority`, the dispatcher as
// their argument), then readies both queues. False, with everything
// stopped and freed, when any of it fails.
bool StartDispatcher(PhysJobDispatcher* dispatcher, int32_t count, int32_t priority, PhysWorkerBody solverBody,
                     PhysWorkerBody integrationBody);
// Every worker running again, both pools stopped, both queues destroyed.
void StopDispatcher(PhysJobDispatcher* dispatcher);

// The pool worker's life: wait for a kick; on a stop return 1; else run
// jobs from the queue's head until it is empty, set done, and wait again.
uint32_t RunWorkerRounds(PhysWorkerThread* record, CPhysJobQueue* queue, void (*run)(void* job));

}  // namespace hxgl
