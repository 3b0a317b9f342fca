/*
 * Keeps a fixed pool of job records on two index-linked lists, one free and one queued, beside a
 * copy of the running job. QueueStageJob moves a record from the free list to the queue's tail,
 * and TakeNextStageJob copies the head into the current slot and frees its record at once.
 * FinishCurrentStageJob must then empty that slot before another job can be taken.
 */
#include "game/stage/stage_job_queue.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"

namespace {

StageJobQueue* g_stageJobQueue = nullptr;

}  // namespace

void InitStageJobQueue(StageJobQueue* queue) {
  if (queue == nullptr) return;
  for (int32_t i = 0; i < kStageJobCount; ++i) {
    queue->jobs[i] = StageJob{};
    // Record i points to i + 1 and record 15 ends the list with -1, so a fresh queue hands out
    // records 0, 1, 2 in turn.
    queue->jobs[i].next = i + 1 < kStageJobCount ? i + 1 : -1;
  }
  queue->freeHead = 0;
  queue->queuedHead = queue->queuedTail = -1;
  queue->serial = 0;
  queue->current = StageJob{};
}

StageJobQueue* CreateStageJobQueue() {
  if (g_stageJobQueue == nullptr) {
    StageJobQueue* made = NewOnProgramHeap<StageJobQueue>();
    if (made == nullptr) return nullptr;
    InitStageJobQueue(made);
    // Without an engine system object the queue takes the global resource
    // lock instead.
    (void)EnsureLock(&made->lock);
    g_stageJobQueue = made;
  }
  LockOrGlobalScope hold(g_stageJobQueue->lock);
  g_stageJobQueue->current = StageJob{};
  return g_stageJobQueue;
}

void DestroyStageJobQueue() {
  StageJobQueue* queue = g_stageJobQueue;
  if (queue == nullptr) return;
  // The background reader's job would be cancelled here; no scene step
  // hands jobs to it yet, so none can be running.
  g_stageJobQueue = nullptr;
  ReleaseAndClear(&queue->lock);
  DeleteOnProgramHeap(queue);
}

StageJobQueue* GetStageJobQueue() { return g_stageJobQueue; }

uint32_t QueueStageJob(int32_t kind, int32_t value) {
  StageJobQueue* queue = g_stageJobQueue;
  if (queue == nullptr) return kStageJobNone;
  LockOrGlobalScope hold(queue->lock);
  const int32_t index = queue->freeHead;
  if (index < 0 || index >= kStageJobCount) return kStageJobNone;
  StageJob& job = queue->jobs[index];
  queue->freeHead = job.next;
  job.kind = kind;
  job.value = value;
  job.handle = queue->serial;
  job.next = -1;
  queue->serial = (queue->serial + 1) & 0xFFFFu;
  // A tail of -1 means the queue is empty, so the new record becomes its head too.
  if (queue->queuedTail >= 0) {
    queue->jobs[queue->queuedTail].next = index;
  } else {
    queue->queuedHead = index;
  }
  queue->queuedTail = index;
  return job.handle;
}

bool IsStageJobPending(uint32_t handle) {
  StageJobQueue* queue = g_stageJobQueue;
  // An idle current slot carries kStageJobNone itself, so without this test that handle would
  // match it and look pending.
  if (queue == nullptr || handle >= kStageJobNone) return false;
  LockOrGlobalScope hold(queue->lock);
  if (queue->current.handle == handle) return true;
  for (int32_t i = queue->queuedHead; i >= 0 && i < kStageJobCount; i = queue->jobs[i].next) {
    if (queue->jobs[i].handle == handle) return true;
  }
  return false;
}

bool TakeNextStageJob(StageJob* out) {
  StageJobQueue* queue = g_stageJobQueue;
  if (queue == nullptr) return false;
  LockOrGlobalScope hold(queue->lock);
  const int32_t index = queue->queuedHead;
  if (queue->current.handle != kStageJobNone || index < 0 || index >= kStageJobCount) return false;
  StageJob& job = queue->jobs[index];
  queue->queuedHead = job.next;
  if (queue->queuedHead < 0) queue->queuedTail = -1;
  // The copy must come before the record is reset below, and its link is cut because the current
  // job is on no list.
  queue->current = job;
  queue->current.next = -1;
  job = StageJob{};
  job.next = queue->freeHead;
  queue->freeHead = index;
  if (out != nullptr) *out = queue->current;
  return true;
}

void FinishCurrentStageJob() {
  StageJobQueue* queue = g_stageJobQueue;
  if (queue == nullptr) return;
  LockOrGlobalScope hold(queue->lock);
  queue->current = StageJob{};
}

// Unsigned subtraction carries the count over the wrap: stamp 0xFFFFFFFE and now 3 differ by 5,
// which is old.
bool IsFrameStampOld(uint32_t stamp, uint32_t now) { return now - stamp >= kStageJobFrameDelay; }
