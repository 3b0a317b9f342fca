#pragma once
// StageJobQueue: the stage's background jobs (the swappable models'
// reloads): sixteen job records with their free list, a 16-bit serial that
// numbers the jobs, the job being run, and the stage lock that guards them
// and the job handles stored in the stage's records.
//
// One queue exists while a stage does: StageRoot::Create makes it (when
// absent) and StageRoot::Destroy frees it. Every call tolerates its
// absence (nothing queued, nothing pending).
//
// Threads: queued on the stepping thread, taken by the scene step that
// starts the next job on the background reader; every operation takes the
// stage lock (the global resource lock when the engine could not make one).

#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
}

inline constexpr int32_t kStageJobCount = 16;
// A handle that names no job: the serial counts 0..65,535.
inline constexpr uint32_t kStageJobNone = 0x10000;
// The job kind of a swappable model's reload.
inline constexpr int32_t kStageJobSwappableReload = 2;
// Frames a swappable model's reload waits after its last use.
inline constexpr uint32_t kStageJobFrameDelay = 5;

struct StageJob {
  int32_t kind = -1;
  int32_t value = -1;  // the reload's previous target index
  uint32_t handle = kStageJobNone;
  int32_t next = -1;  // the next record on its list
};

struct StageJobQueue {
  StageJob jobs[kStageJobCount];
  int32_t freeHead = -1;
  // Queued jobs in order: first to run at head.
  int32_t queuedHead = -1;
  int32_t queuedTail = -1;
  uint32_t serial = 0;
  // The job the background reader runs; handle kStageJobNone: none.
  StageJob current;
  hxgl::CDX9CriticalSection* lock = nullptr;
};

// Every record free (on the free list in order), nothing queued, serial 0,
// no current job (ids -1, handle kStageJobNone); the lock is kept.
void InitStageJobQueue(StageJobQueue* queue);

// The process's queue, made from the program heap with its lock when none
// exists (its current job cleared either way); null when the heap has no
// room. DestroyStageJobQueue frees it (nothing when absent).
StageJobQueue* CreateStageJobQueue();
void DestroyStageJobQueue();
StageJobQueue* GetStageJobQueue();

// Under the stage lock: a free record takes the kind, the value and the
// next serial as its handle (the serial then counts on, wrapping after
// 65,535) and joins the end of the queue. The handle, or kStageJobNone
// when every record is taken or there is no queue.
uint32_t QueueStageJob(int32_t kind, int32_t value);
// Under the stage lock: a queued job or the current one carries the
// handle. False for kStageJobNone and without a queue.
bool IsStageJobPending(uint32_t handle);
// Under the stage lock: the first queued job becomes the current one (its
// record goes back to the free list); false, with nothing changed, when a
// job is current already or none is queued. The scene step that hands the
// current job to the background reader calls this.
bool TakeNextStageJob(StageJob* out);
// The current job has run: no current job.
void FinishCurrentStageJob();
// A frame stamp is old once `now` lies at least kStageJobFrameDelay frames
// past it (counted modulo 2^32, so the counter may wrap): a difference of
// 0..4 frames waits.
bool IsFrameStampOld(uint32_t stamp, uint32_t now);
