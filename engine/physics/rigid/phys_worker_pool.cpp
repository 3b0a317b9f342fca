/*
 * Starts, parks and drives a set of worker threads that share one body and argument. StartPool
 * takes all records from one zeroed block and fills two parallel arrays, so index k names the same
 * worker in both. The first activeCount entries are a round's members: KickPool kicks them and
 * WaitPool waits on the same prefix. Change the active count only between rounds, since both read
 * it.
 */
#include "engine/physics/rigid/phys_worker_pool.h"

#include <cstring>

#include "engine/core/memory/i_memory_allocator.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"

namespace hxgl {

CPhysWorkerPool::~CPhysWorkerPool() { StopPool(this); }

bool StartPool(CPhysWorkerPool* pool, int32_t count, int32_t priority, void* argument, PhysWorkerBody body) {
  // A pool that is already running is stopped first, so a count of zero or less simply leaves it
  // stopped.
  StopPool(pool);
  if (count <= 0) return true;
  // One wait covers a whole round; it can watch no more objects than this.
  if (count > static_cast<int32_t>(pf::os::kMaximumWaitObjects)) return false;
  if (pool->allocator == nullptr) return false;
  const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(PhysWorkerThread);
  pool->block = static_cast<PhysWorkerThread*>(pool->allocator->Alloc(bytes, kPhysicsTag));
  if (pool->block == nullptr) return false;
  std::memset(static_cast<void*>(pool->block), 0, bytes);
  for (int32_t k = 0; k < count; ++k) {
    PhysWorkerThread* record = &pool->block[k];
    record->argument = argument;
    bool ok = CreatePhysWorkerThread(record, body, priority);
    if (ok) {
      record->thread->Resume();
      ok = pool->workers.Push(record);
      // The record never reached the array, so StopPool below would miss it.
      if (!ok) StopWorker(record);
    }
    if (ok) {
      ok = pool->doneEvents.Push(record->doneEvent);
      if (!ok) {
        // Taken out of the array first, or StopPool would stop this worker a second time.
        --pool->workers.count;
        StopWorker(record);
      }
    }
    if (!ok) {
      StopPool(pool);
      return false;
    }
  }
  pool->activeCount = pool->workers.count;
  return true;
}

void StopPool(CPhysWorkerPool* pool) {
  // A suspended worker would never see its last kick.
  SetActiveCount(pool, pool->workers.count);
  for (int32_t k = 0; k < pool->workers.count; ++k) StopWorker(pool->workers.items[k]);
  pool->workers.Free();
  pool->doneEvents.Free();
  if (pool->block != nullptr) pool->allocator->Free(pool->block);
  pool->block = nullptr;
  pool->activeCount = 0;
}

void SetActiveCount(CPhysWorkerPool* pool, int32_t n) {
  const int32_t count = pool->workers.count;
  if (count == 0) return;
  n = n < 1 ? 1 : (n > count ? count : n);
  // With 4 workers going from 4 active to 2, this suspends indices 2 and 3; going on to 3 resumes
  // only index 2.
  for (int32_t k = n; k < pool->activeCount; ++k) pool->workers.items[k]->thread->Suspend();
  for (int32_t k = pool->activeCount; k < n; ++k) {
    pf::os::CThread* thread = pool->workers.items[k]->thread;
    // Until the previous count was 1: the thread runs again.
    uint32_t previous = thread->Resume();
    while (previous > 1 && previous != 0xFFFFFFFFu) previous = thread->Resume();
  }
  pool->activeCount = n;
}

void KickPool(CPhysWorkerPool* pool) {
  for (int32_t k = 0; k < pool->activeCount; ++k) KickWorker(pool->workers.items[k]);
}

void WaitPool(CPhysWorkerPool* pool) {
  if (pool->activeCount == 0) return;
  pf::os::WaitMany(pool->doneEvents.items, static_cast<uint32_t>(pool->activeCount), true, pf::os::kInfinite);
}

}  // namespace hxgl
