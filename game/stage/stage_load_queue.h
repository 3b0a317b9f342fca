#pragma once
// StageLoadQueue: the stage's background load requests (the stage models'
// and the swappable models' loads): sixteen job records with their free
// list, a serial that numbers the jobs (0..65,534), the job being run, and
// the stage lock that guards them and the job handles stored in the
// stage's records. Each job has a delay, a number of read steps run one at
// a time on background reader 0 ("BackRead") and a completion run on the
// polling thread once the last step is done.
//
// One queue exists while a stage does: StageRoot::Create makes it (when
// absent) and StageRoot::Destroy frees it. Every call tolerates its
// absence (nothing queued, nothing pending).
//
// Threads: queued on the stepping thread, counted down and handed to the
// background reader by UpdateStageLoadQueue; the steps run on the reader's
// thread, their completions on the thread that polls the readers; every
// operation takes the stage lock (the global resource lock when the engine
// could not make one).
//
// Sections: records, the queue, requests, the per-frame hand-over.

#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
}

inline constexpr int32_t kStageJobCount = 16;
// A handle that names no job: the serial counts 0..65,534 and wraps to 0.
inline constexpr uint32_t kStageJobNone = 0x10000;
inline constexpr uint32_t kStageJobSerialWrap = 65535;
// The background reader the steps run on, and their priority there.
inline constexpr int32_t kStageJobReader = 0;
inline constexpr uint32_t kStageJobReadPriority = 32;
// The job kind of a swappable model's reload.
inline constexpr int32_t kStageJobSwappableReload = 2;
// Frames a swappable model's reload waits after its last use.
inline constexpr uint32_t kStageJobFrameDelay = 5;

// One read step of a job, on the reader's thread; the completion after
// the last step, on the polling thread. Both get the job's kind and value.
using StageJobStep = void (*)(int32_t kind, int32_t value);
using StageJobDone = void (*)(int32_t kind, int32_t value);

struct StageLoadRequest {
  int32_t kind = -1;
  StageJobStep step = nullptr;
  StageJobDone done = nullptr;
  float delay = 0.0f;  // seconds before the job may start
  int32_t value = -1;  // the model index the load is for
  int32_t stepCount = 0;
  int32_t stepsDone = 0;
  uint32_t handle = kStageJobNone;
  int32_t next = -1;  // the next record on its list
};

struct StageLoadQueue {
  StageLoadRequest jobs[kStageJobCount];
  int32_t freeHead = -1;
  // Queued jobs in order: first to run at head.
  int32_t queuedHead = -1;
  int32_t queuedTail = -1;
  uint32_t serial = 0;
  // A copy of the job the background reader runs (its record stays taken
  // until it completes); handle kStageJobNone: none.
  StageLoadRequest current;
  hxgl::CDX9CriticalSection* lock = nullptr;
};

// Every record free (on the free list in order), nothing queued, serial 0,
// no current job (ids -1, handle kStageJobNone); the lock is kept.
void InitStageLoadQueue(StageLoadQueue* queue);

// The process's queue, made from the program heap with its lock when none
// exists (its current job cleared either way); null when the heap has no
// room. DestroyStageLoadQueue frees it (nothing when absent).
StageLoadQueue* CreateStageLoadQueue();
void DestroyStageLoadQueue();
StageLoadQueue* GetStageLoadQueue();

// ---------------------------------------------------------------- requests
// Under the stage lock: a free record takes the swappable reload's kind
// (kStageJobSwappableReload), the model index `value`, the model step
// (RunStageModelStep), the completion OnStageModelLoaded, delay 0, one
// step, and the next serial as its handle (the serial then counts on
// modulo 65,535), and joins the end of the queue. The handle, or
// kStageJobNone when every record is taken or there is no queue.
uint32_t SubmitStageLoadRequest(int32_t value);
// The same with the kind, step, completion, delay and step count given.
uint32_t SubmitStageLoadRequestWith(int32_t kind, int32_t value, StageJobStep step, StageJobDone done, float delay,
                                    int32_t stepCount);
// The record on top of the free list, taken off it (its link cleared);
// null when every record is taken or for a null queue. The caller holds
// the stage lock.
StageLoadRequest* PopFreeLoadRequest(StageLoadQueue* queue);
// The queue's own entry operations; the caller holds the stage lock.
// TakeLoadRequest copies `request` (kind, step, completion, delay, value,
// step count) into a free record, with no steps done, a negative delay
// taken as 0 and the next serial as its handle (the serial then counts on
// modulo 65,535), and queues it last: the handle, or kStageJobNone when
// every record is taken or for a null queue. ReturnLoadRequest takes a
// record off the queue, empties it and puts it back on the free list;
// nothing for a record already free or not of the queue.
uint32_t TakeLoadRequest(StageLoadQueue* queue, const StageLoadRequest& request);
void ReturnLoadRequest(StageLoadQueue* queue, StageLoadRequest* entry);
// Under the stage lock: a queued job or the current one carries the
// handle. False for handles of 65,535 or more and without a queue.
bool IsStageLoadRequestQueued(uint32_t handle);
// A queued job that is not the current one is dropped (true). The current
// job is dropped only before its first step ran and while the reader has
// not started it (its reader slot free or queued): the reader's slot is
// removed too. False otherwise, and for a handle no job carries.
bool CancelStageLoadRequest(uint32_t handle);
// The stage lock held by a caller that reads or writes job handles kept
// in the stage's records (the global resource lock without a queue).
// Re-entrant; every lock needs its unlock on the same thread.
void LockStageLoadQueue();
void UnlockStageLoadQueue();
// The record holding `handle`, or null.
StageLoadRequest* FindLoadRequestById(StageLoadQueue* queue, uint32_t handle);

// ---------------------------------------------------- the per-frame hand-over
// Once per frame on the stepping thread, `dt` in seconds: every queued
// job's delay is lowered by dt (not below 0), oldest first; while no job
// is current the first whose delay is 0 becomes current and its step is
// requested on background reader 0 (priority 32), with OnStageRequestStep as
// the reader's notify. Nothing without a queue.
void UpdateStageLoadQueue(float dt);
// The reader's notify for the stage's step (on the polling thread): on
// "done" one more step counts; while steps remain the step is requested
// again; after the last the completion runs and the job is over. A step
// the reader aborted (a stop of the readers) ends the job without its
// completion, so the queue does not wait for it for ever.
void OnStageRequestStep(uint32_t state, uint32_t waited);
// The job background reader 0 runs for the stage: the current job's step.
void RunStageJobStep();
// Takes the stage's step off background reader 0 when it holds it and it
// is not running; the current job then ends without its completion. A
// running step is withdrawn (no further step, no completion; its notify
// ends the job) and waited for: on return no stage step runs, and one
// the reader was handed before but had not begun runs nothing, so the
// model set may be freed. Holds no lock while it waits; a step that calls
// it itself is not waited for.
void RemoveStageReaderStep();
// The step of a model load: the stage model `value` read through the
// stage's services (StageServices::loadStageModel, in production
// ReloadSwappableModel, which fills GetActiveStageModel(value)).
void RunStageModelStep(int32_t kind, int32_t value);
// The completion of a model load: unless model `value` of the active
// model set is flagged empty, or its read failed (its kSwappableParsed
// flag clear), its textures are bound again and it is finished
// (StageServices::finishStageModel).
void OnStageModelLoaded(int32_t kind, int32_t value);
// A frame stamp is old once `now` lies at least kStageJobFrameDelay frames
// past it (counted modulo 2^32, so the counter may wrap): a difference of
// 0..4 frames waits.
bool IsFrameStampOld(uint32_t stamp, uint32_t now);
