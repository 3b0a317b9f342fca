/*
 * Starts and stops the two worker pools together with their job queues, and gives the workers the
 * loop that drains a queue after a kick.
 */
#include "engine/physics/rigid/phys_job_dispatcher.h"

namespace hxgl {

bool StartDispatcher(PhysJobDispatcher* dispatcher, int32_t count, int32_t priority, PhysWorkerBody solverBody,
                     PhysWorkerBody integrationBody) {
  dispatcher->solverJobs.dispatcher = dispatcher;
  dispatcher->integrationJobs.dispatcher = dispatcher;
  const bool ok = StartPool(&dispatcher->solverPool, count, priority, dispatcher, solverBody) &&
                  StartPool(&dispatcher->integrationPool, count, priority, dispatcher, integrationBody) &&
                  dispatcher->solverJobs.Init() && dispatcher->integrationJobs.Init();
  if (!ok) StopDispatcher(dispatcher);
  return ok;
}

void StopDispatcher(PhysJobDispatcher* dispatcher) {
  // The full count is restored before StopPool, so that no worker is left inactive when the stop
  // comes.
  SetActiveCount(&dispatcher->solverPool, dispatcher->solverPool.Count());
  SetActiveCount(&dispatcher->integrationPool, dispatcher->integrationPool.Count());
  StopPool(&dispatcher->solverPool);
  StopPool(&dispatcher->integrationPool);
  // The queues go only after both pools have stopped, since the workers pop from them.
  dispatcher->solverJobs.Destroy();
  dispatcher->integrationJobs.Destroy();
}

// A null from Pop ends the round, so a null job must never be queued.
uint32_t RunWorkerRounds(PhysWorkerThread* record, CPhysJobQueue* queue, void (*run)(void* job)) {
  return RunKickedRounds(record, [queue, run](PhysWorkerThread*) {
    while (void* job = queue->Pop()) run(job);
  });
}

}  // namespace hxgl
