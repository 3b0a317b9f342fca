// Sections: the global and the row handlers, start and shutdown, queueing,
// the global manager's operations.

#include "engine/core/threads/work_thread_mgr.h"

#include <atomic>
#include <cstdio>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace {

// ------------------------------------------ the global and row handlers ---

std::atomic<CWorkThreadMgr*> g_workThreadMgr{nullptr};

// Work function of worker k: drains row k, then lets the worker go idle.
template <int32_t Row>
void RowHandler() {
  CWorkThreadMgr* mgr = g_workThreadMgr.load(std::memory_order_acquire);
  if (mgr == nullptr) return;
  while (Job* job = mgr->Dequeue(Row)) mgr->RunJob(job);
}

constexpr CWorkerThread::WorkFunction kRowHandlers[CWorkThreadMgr::kRowCount] = {
    &RowHandler<0>, &RowHandler<1>, &RowHandler<2>,
    &RowHandler<3>, &RowHandler<4>, &RowHandler<5>,
};

}  // namespace

// ---------------------------------------------------- start and shutdown ---

CWorkThreadMgr::~CWorkThreadMgr() { Shutdown(); }

bool CWorkThreadMgr::Start() {
  if (g_workThreadMgr.load(std::memory_order_acquire) != this) return false;
  Shutdown();

  hxgl::CDX9System* system = hxgl::GetGlobalSystem();
  for (int32_t row = 0; row < kRowCount; ++row) {
    queueLocks_[row] = hxgl::CDX9CriticalSection::Create(system);
  }

  CBlockHeap& programHeap = GetProgramHeap().heap;
  jobHeapBlock_ = programHeap.AllocObject(kJobHeapBytes);
  if (jobHeapBlock_ != nullptr) jobHeap_.InitOver(jobHeapBlock_, kJobHeapBytes);

  // Without a job heap this fails and the pool stays empty.
  pool_.Attach(static_cast<Job*>(jobHeap_.Alloc(CJobPool::kStorageBytes, kGameWorkTag)));

  for (int32_t row = 0; row < kRowCount; ++row) {
    void* ring = jobHeap_.Alloc(JobQueue::kRingBytes, kGameWorkTag);
    bool fromProgramHeap = false;
    if (ring == nullptr) {
      ring = programHeap.AllocObject(JobQueue::kRingBytes);
      fromProgramHeap = ring != nullptr;
    }
    queues_[row].Attach(static_cast<Job**>(ring), fromProgramHeap);
  }

  bool allRunning = true;
  for (int32_t row = 0; row < kRowCount; ++row) {
    char name[32];
    std::snprintf(name, sizeof(name), "WORKTHREADMGR::%d", static_cast<int>(row));
    allRunning &= workers_[row].Start(kRowHandlers[row], kWorkerPriorityIndex,
                                      kWorkerStackBytes, name);
  }
  return allRunning && pool_.HasRecords();
}

void CWorkThreadMgr::Shutdown() {
  // Each worker empties its queue before it goes idle, so no job is left
  // behind in a ring.
  for (CWorkerThread& worker : workers_) worker.Stop();

  CBlockHeap& programHeap = GetProgramHeap().heap;
  for (JobQueue& queue : queues_) {
    if (queue.ring != nullptr) {
      if (queue.fromProgramHeap != 0) programHeap.Free(queue.ring);
      else jobHeap_.Free(queue.ring);
    }
    queue.Detach();
  }

  Job* records = pool_.Detach();
  if (records != nullptr) jobHeap_.Free(records);

  jobHeap_.Detach();
  if (jobHeapBlock_ != nullptr) programHeap.Free(jobHeapBlock_);
  jobHeapBlock_ = nullptr;

  for (hxgl::CDX9CriticalSection*& lock : queueLocks_) ReleaseAndClear(&lock);
}

// --------------------------------------------------------------- queueing ---

void CWorkThreadMgr::EnterRow(int32_t row) { EnterLockOrGlobal(queueLocks_[row]); }
void CWorkThreadMgr::LeaveRow(int32_t row) { LeaveLockOrGlobal(queueLocks_[row]); }

bool CWorkThreadMgr::Queue(int32_t row, JobFunction function, const char* name,
                           void* argument) {
  if (!IsRow(row) || function == nullptr) return false;
  // A row without a worker thread would keep the job for ever.
  if (workers_[row].GetThread() == nullptr) return false;

  EnterRow(row);
  bool queued = false;
  if (!queues_[row].IsFull()) {
    Job* job = pool_.Take(function, name, argument);
    if (job != nullptr) {
      queued = queues_[row].Push(job);
      if (!queued) pool_.Free(job);
    }
  }
  LeaveRow(row);

  // Kicked whatever the worker's state: a worker that has just found its
  // queue empty but is not yet marked idle would otherwise sleep on the job.
  // A kick only sets the worker's event when the worker sleeps.
  if (queued) workers_[row].Kick();
  return queued;
}

void CWorkThreadMgr::WaitAll() {
  // WaitIdle on every worker, but asleep once for all the busy ones rather
  // than once each: a worker is done with once it has been seen idle.
  bool waiting[kRowCount];
  for (bool& w : waiting) w = true;
  for (;;) {
    pf::os::CWaitable* events[kRowCount];
    uint32_t count = 0;
    for (int32_t row = 0; row < kRowCount; ++row) {
      if (!waiting[row]) continue;
      pf::os::CEvent* idle = workers_[row].PrepareIdleWait();
      if (idle == nullptr) {
        waiting[row] = false;
      } else {
        events[count++] = idle;
      }
    }
    if (count == 0) return;
    pf::os::WaitMany(events, count, true, pf::os::kInfinite);
  }
}

Job* CWorkThreadMgr::Dequeue(int32_t row) {
  if (!IsRow(row)) return nullptr;
  EnterRow(row);
  Job* job = queues_[row].Pop();
  LeaveRow(row);
  return job;
}

void CWorkThreadMgr::RunJob(Job* job) {
  if (job == nullptr) return;
  if (job->function != nullptr) job->function(job->argument);
  pool_.Free(job);
}

uint32_t CWorkThreadMgr::GetQueuedCount(int32_t row) {
  if (!IsRow(row)) return 0;
  EnterRow(row);
  const uint32_t count = queues_[row].count;
  LeaveRow(row);
  return count;
}

// ------------------------------------------ the global manager's operations ---

CWorkThreadMgr* CreateWorkThreadMgr() {
  CWorkThreadMgr* mgr = g_workThreadMgr.load(std::memory_order_acquire);
  if (mgr != nullptr) return mgr;
  mgr = NewOnProgramHeap<CWorkThreadMgr>();
  g_workThreadMgr.store(mgr, std::memory_order_release);
  return mgr;
}

CWorkThreadMgr* GetWorkThreadMgr() { return g_workThreadMgr.load(std::memory_order_acquire); }

bool StartWorkThreadMgr() {
  CWorkThreadMgr* mgr = CreateWorkThreadMgr();
  return mgr != nullptr && mgr->Start();
}

bool QueueWork(int32_t key, JobFunction function, const char* name, void* argument) {
  CWorkThreadMgr* mgr = g_workThreadMgr.load(std::memory_order_acquire);
  if (mgr == nullptr) return false;
  // Queue keys equal the rows; Queue refuses anything outside them.
  return mgr->Queue(key, function, name, argument);
}

void DestroyWorkThreadMgr() {
  CWorkThreadMgr* mgr = g_workThreadMgr.load(std::memory_order_acquire);
  if (mgr == nullptr) return;
  // The workers still reach the manager through the global until the
  // destructor has stopped them.
  DeleteOnProgramHeap(mgr);
  g_workThreadMgr.store(nullptr, std::memory_order_release);
}

void StopWorkThreadMgr() {
  CWorkThreadMgr* mgr = g_workThreadMgr.load(std::memory_order_acquire);
  if (mgr != nullptr) mgr->Shutdown();
  DestroyWorkThreadMgr();
}
