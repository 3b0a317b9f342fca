#pragma once
// CWorkThreadMgr: six queues of small jobs, each drained by its own worker
// thread ("WORKTHREADMGR::0" .. "WORKTHREADMGR::5"). Jobs of one row run in
// queue order; rows run in parallel.
//
// Sections: the manager, the global manager.
//
// There is one manager, kept in a global: the workers' work functions take
// no arguments and reach their queues through it.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/threads/job_pool.h"
#include "engine/core/threads/job_queue.h"
#include "engine/core/threads/worker_thread.h"

namespace hxgl {
class CDX9CriticalSection;
}

// ------------------------------------------------------------ the manager ---

class CWorkThreadMgr {
 public:
  static constexpr int32_t kRowCount = 6;
  static constexpr int32_t kWorkerPriorityIndex = 4;  // above normal
  static constexpr uint32_t kWorkerStackBytes = 0x20000;
  // The job heap's arena; its program-heap block is 32 bytes larger.
  static constexpr uint32_t kJobHeapBytes = 0x40000;

  // Empty: no locks, no job heap, no workers; every Queue is refused.
  CWorkThreadMgr() = default;
  // Shuts down first.
  ~CWorkThreadMgr();
  CWorkThreadMgr(const CWorkThreadMgr&) = delete;
  CWorkThreadMgr& operator=(const CWorkThreadMgr&) = delete;

  // Shuts down whatever runs, then builds the locks, the job heap, the job
  // pool, the rings and the six idle workers. True when every worker runs
  // and the pool has its records. Refused (false, nothing changed) for a
  // manager that is not the global one, whose queues the workers would
  // never see.
  bool Start();
  // Stops the workers (each drains its queue first) and returns all memory.
  void Shutdown();

  // False, with nothing queued, for a row outside 0..5, a null function, a
  // full ring, no free job record, or a row whose worker has no thread.
  // A queued job always wakes its worker.
  bool Queue(int32_t row, JobFunction function, const char* name, void* argument);
  // Returns once every queue has drained and every worker is idle.
  void WaitAll();

  // The pop step of a worker: the row's oldest job, or null.
  Job* Dequeue(int32_t row);
  // Calls the job's function (when set) with its argument, then frees the
  // record.
  void RunJob(Job* job);

  CWorkerThread& GetWorker(int32_t row) { return workers_[row]; }
  // Jobs waiting on a row (not counting one its worker runs).
  uint32_t GetQueuedCount(int32_t row);
  bool IsRingFromProgramHeap(int32_t row) const { return queues_[row].fromProgramHeap != 0; }
  uint32_t CountFreeJobs() { return pool_.CountFree(); }
  bool HasJobHeap() const { return jobHeap_.IsSetUp(); }

 private:
  static bool IsRow(int32_t row) { return row >= 0 && row < kRowCount; }
  void EnterRow(int32_t row);
  void LeaveRow(int32_t row);

  JobQueue queues_[kRowCount];
  CWorkerThread workers_[kRowCount];
  // A null lock means the global resource lock.
  hxgl::CDX9CriticalSection* queueLocks_[kRowCount] = {};
  hxgl::CMemoryAllocator jobHeap_;
  void* jobHeapBlock_ = nullptr;
  CJobPool pool_;
};

// ---------------------------------------------------- the global manager ---

// The global manager, creating an empty one on the program heap when there
// is none; null when the heap has no room.
CWorkThreadMgr* CreateWorkThreadMgr();
// The global manager or null.
CWorkThreadMgr* GetWorkThreadMgr();
// CreateWorkThreadMgr, then Start; false when either fails.
bool StartWorkThreadMgr();
// Queues on the global manager's row for `key` (0..5); false for an
// unknown key or when there is no manager.
bool QueueWork(int32_t key, JobFunction function, const char* name, void* argument);
// Destroys the global manager (shutting it down) and clears the global.
void DestroyWorkThreadMgr();
void StopWorkThreadMgr();
