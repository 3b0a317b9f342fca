#include "game/stage/stage_load_queue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/stage/stage_model.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

namespace {

StageLoadQueue* g_stageLoadQueue = nullptr;

// The order of the two locks is fixed wherever both are held: background
// reader 0's lock before the stage lock, as the reader's notify
// (OnStageRequestStep) takes them.

// What the reader's thread runs: a copy made on the polling side before
// the step is requested, so a step never reads the queue, which the
// stage may free while the step runs.
struct RunningStep {
  std::atomic<StageJobStep> step{nullptr};
  std::atomic<int32_t> kind{-1};
  std::atomic<int32_t> value{-1};
};
RunningStep g_runningStep;

// Whether the reader's thread is inside a stage step right now. The
// release of the model set waits here until a running step has left: the
// step reads and writes the stage model table the release frees. Its own
// small lock, so a waiting release holds none the step needs (the step
// takes the device lock and the stage lock).
struct StepGate {
  std::mutex mutex;
  std::condition_variable left;
  bool inside = false;
  std::thread::id runner;
};
StepGate g_stepGate;

// Withdraws whatever step the reader may yet enter: a step kicked but not
// yet begun then runs nothing.
void BarStageStep() {
  std::lock_guard<std::mutex> hold(g_stepGate.mutex);
  g_runningStep.step.store(nullptr);
}

// Returns once no stage step runs (at once when none does). A step that
// asks for the release itself is not waited for: it would wait on itself.
void AwaitStageStepLeft() {
  std::unique_lock<std::mutex> hold(g_stepGate.mutex);
  if (g_stepGate.inside && g_stepGate.runner == std::this_thread::get_id()) return;
  g_stepGate.left.wait(hold, [] { return !g_stepGate.inside; });
}

void UnlinkQueued(StageLoadQueue* queue, int32_t index) {
  int32_t previous = -1;
  for (int32_t i = queue->queuedHead; i >= 0 && i < kStageJobCount; previous = i, i = queue->jobs[i].next) {
    if (i != index) continue;
    if (previous >= 0) {
      queue->jobs[previous].next = queue->jobs[i].next;
    } else {
      queue->queuedHead = queue->jobs[i].next;
    }
    if (queue->queuedTail == i) queue->queuedTail = previous;
    queue->jobs[i].next = -1;
    return;
  }
}

// Hands the current job's next step to the reader: false when the reader
// has no free slot for it.
bool RequestCurrentStep(StageLoadQueue* queue) {
  {
    std::lock_guard<std::mutex> hold(g_stepGate.mutex);
    g_runningStep.step.store(queue->current.step);
    g_runningStep.kind.store(queue->current.kind);
    g_runningStep.value.store(queue->current.value);
  }
  return RequestBackRead(kStageJobReader, &RunStageJobStep, &OnStageRequestStep, kStageJobReadPriority);
}

}  // namespace

void InitStageLoadQueue(StageLoadQueue* queue) {
  if (queue == nullptr) return;
  for (int32_t i = 0; i < kStageJobCount; ++i) {
    queue->jobs[i] = StageLoadRequest{};
    queue->jobs[i].next = i + 1 < kStageJobCount ? i + 1 : -1;
  }
  queue->freeHead = 0;
  queue->queuedHead = queue->queuedTail = -1;
  queue->serial = 0;
  queue->current = StageLoadRequest{};
}

StageLoadQueue* CreateStageLoadQueue() {
  if (g_stageLoadQueue == nullptr) {
    StageLoadQueue* made = NewOnProgramHeap<StageLoadQueue>();
    if (made == nullptr) return nullptr;
    InitStageLoadQueue(made);
    // Without an engine system object the queue takes the global resource
    // lock instead.
    (void)EnsureLock(&made->lock);
    g_stageLoadQueue = made;
  }
  LockOrGlobalScope hold(g_stageLoadQueue->lock);
  g_stageLoadQueue->current = StageLoadRequest{};
  return g_stageLoadQueue;
}

void DestroyStageLoadQueue() {
  StageLoadQueue* queue = g_stageLoadQueue;
  if (queue == nullptr) return;
  // A step the reader runs right now is waited for; its notify then finds
  // no queue and only gives the reader slot back.
  RemoveStageReaderStep();
  g_stageLoadQueue = nullptr;
  ReleaseAndClear(&queue->lock);
  DeleteOnProgramHeap(queue);
}

StageLoadQueue* GetStageLoadQueue() { return g_stageLoadQueue; }

uint32_t SubmitStageLoadRequest(int32_t value) {
  return SubmitStageLoadRequestWith(kStageJobSwappableReload, value, &RunStageModelStep, &OnStageModelLoaded, 0.0f, 1);
}

uint32_t SubmitStageLoadRequestWith(int32_t kind, int32_t value, StageJobStep step, StageJobDone done, float delay,
                                    int32_t stepCount) {
  StageLoadQueue* queue = g_stageLoadQueue;
  if (queue == nullptr) return kStageJobNone;
  StageLoadRequest request;
  request.kind = kind;
  request.step = step;
  request.done = done;
  request.delay = delay;
  request.value = value;
  request.stepCount = stepCount;
  LockOrGlobalScope hold(queue->lock);
  return TakeLoadRequest(queue, request);
}

StageLoadRequest* PopFreeLoadRequest(StageLoadQueue* queue) {
  if (queue == nullptr) return nullptr;
  const int32_t index = queue->freeHead;
  if (index < 0 || index >= kStageJobCount) return nullptr;
  StageLoadRequest* entry = &queue->jobs[index];
  queue->freeHead = entry->next;
  entry->next = -1;
  return entry;
}

uint32_t TakeLoadRequest(StageLoadQueue* queue, const StageLoadRequest& request) {
  StageLoadRequest* entry = PopFreeLoadRequest(queue);
  if (entry == nullptr) return kStageJobNone;
  const auto index = static_cast<int32_t>(entry - queue->jobs);
  StageLoadRequest& job = *entry;
  job = request;
  job.delay = request.delay > 0.0f ? request.delay : 0.0f;
  job.stepsDone = 0;
  job.handle = queue->serial;
  job.next = -1;
  queue->serial = (queue->serial + 1) % kStageJobSerialWrap;
  if (queue->queuedTail >= 0) {
    queue->jobs[queue->queuedTail].next = index;
  } else {
    queue->queuedHead = index;
  }
  queue->queuedTail = index;
  return job.handle;
}

void ReturnLoadRequest(StageLoadQueue* queue, StageLoadRequest* entry) {
  if (queue == nullptr || entry < queue->jobs || entry >= queue->jobs + kStageJobCount) return;
  // A record handed back twice would stand twice on the free list, and two
  // later requests would share it.
  if (entry->handle == kStageJobNone) return;
  const auto index = static_cast<int32_t>(entry - queue->jobs);
  UnlinkQueued(queue, index);
  *entry = StageLoadRequest{};
  entry->next = queue->freeHead;
  queue->freeHead = index;
}

void LockStageLoadQueue() { EnterLockOrGlobal(g_stageLoadQueue != nullptr ? g_stageLoadQueue->lock : nullptr); }

void UnlockStageLoadQueue() { LeaveLockOrGlobal(g_stageLoadQueue != nullptr ? g_stageLoadQueue->lock : nullptr); }

StageLoadRequest* FindLoadRequestById(StageLoadQueue* queue, uint32_t handle) {
  if (queue == nullptr || handle >= kStageJobSerialWrap) return nullptr;
  for (StageLoadRequest& job : queue->jobs) {
    if (job.kind != -1 && job.handle == handle) return &job;
  }
  return nullptr;
}

bool IsStageLoadRequestQueued(uint32_t handle) {
  StageLoadQueue* queue = g_stageLoadQueue;
  if (queue == nullptr || handle >= kStageJobSerialWrap) return false;
  LockOrGlobalScope hold(queue->lock);
  if (queue->current.handle == handle) return true;
  for (int32_t i = queue->queuedHead; i >= 0 && i < kStageJobCount; i = queue->jobs[i].next) {
    if (queue->jobs[i].handle == handle) return true;
  }
  return false;
}

bool CancelStageLoadRequest(uint32_t handle) {
  StageLoadQueue* queue = g_stageLoadQueue;
  if (queue == nullptr || handle >= kStageJobSerialWrap) return false;
  LockOrGlobalScope reader(GetBackReader(kStageJobReader).lock);
  LockOrGlobalScope hold(queue->lock);
  StageLoadRequest* job = FindLoadRequestById(queue, handle);
  if (job == nullptr) return false;
  if (queue->current.handle != handle) {
    ReturnLoadRequest(queue, job);
    return true;
  }
  const uint32_t state = GetBackReadResultLocked(kStageJobReader, &RunStageJobStep);
  if (queue->current.stepsDone != 0 || (state != kBackReadFree && state != kBackReadQueued)) return false;
  CancelBackRead(kStageJobReader, &RunStageJobStep);
  ReturnLoadRequest(queue, job);
  queue->current = StageLoadRequest{};
  return true;
}

// ---------------------------------------------------- the per-frame hand-over

void UpdateStageLoadQueue(float dt) {
  StageLoadQueue* queue = g_stageLoadQueue;
  if (queue == nullptr) return;
  LockOrGlobalScope reader(GetBackReader(kStageJobReader).lock);
  LockOrGlobalScope hold(queue->lock);
  int32_t chosen = -1;
  for (int32_t i = queue->queuedHead; i >= 0 && i < kStageJobCount; i = queue->jobs[i].next) {
    StageLoadRequest& job = queue->jobs[i];
    job.delay -= dt;
    if (!(job.delay > 0.0f)) job.delay = 0.0f;
    if (chosen < 0 && job.delay == 0.0f) chosen = i;
  }
  if (queue->current.handle != kStageJobNone || chosen < 0) return;
  queue->current = queue->jobs[chosen];
  // With every reader slot taken the job stays queued and is tried again
  // next frame; made current without a step it would hold the queue for
  // ever. The reader's lock keeps its poll away until the job is unlinked.
  if (!RequestCurrentStep(queue)) {
    queue->current = StageLoadRequest{};
    return;
  }
  UnlinkQueued(queue, chosen);
}

void RunStageJobStep() {
  StageJobStep step = nullptr;
  int32_t kind = -1;
  int32_t value = -1;
  {
    // Taken and marked inside together: a release that bars the step
    // either finds it inside and waits, or the step finds it barred.
    std::lock_guard<std::mutex> hold(g_stepGate.mutex);
    step = g_runningStep.step.load();
    if (step == nullptr) return;
    kind = g_runningStep.kind.load();
    value = g_runningStep.value.load();
    g_stepGate.inside = true;
    g_stepGate.runner = std::this_thread::get_id();
  }
  step(kind, value);
  {
    std::lock_guard<std::mutex> hold(g_stepGate.mutex);
    g_stepGate.inside = false;
    g_stepGate.runner = std::thread::id();
  }
  g_stepGate.left.notify_all();
}

void OnStageRequestStep(uint32_t state, uint32_t /*waited*/) {
  if (state != kBackReadDone && state != kBackReadAborted) return;
  StageLoadQueue* queue = g_stageLoadQueue;
  // A step that ends after its stage (or its job) is gone still gives its
  // reader slot back: a done slot stays taken until someone frees it.
  if (queue == nullptr) {
    CancelBackRead(kStageJobReader, &RunStageJobStep);
    return;
  }
  StageLoadRequest finished;
  {
    LockOrGlobalScope hold(queue->lock);
    CancelBackRead(kStageJobReader, &RunStageJobStep);
    if (queue->current.handle == kStageJobNone) return;
    if (state == kBackReadDone && ++queue->current.stepsDone < queue->current.stepCount) {
      // The slot just freed takes it: the notify holds the reader's lock.
      (void)RequestCurrentStep(queue);
      return;
    }
    finished = queue->current;
    StageLoadRequest* job = FindLoadRequestById(queue, finished.handle);
    if (job != nullptr) ReturnLoadRequest(queue, job);
    queue->current = StageLoadRequest{};
  }
  // Outside the stage lock: the completion may queue the next load.
  if (state == kBackReadDone && finished.done != nullptr) finished.done(finished.kind, finished.value);
}

void RemoveStageReaderStep() {
  {
    LockOrGlobalScope reader(GetBackReader(kStageJobReader).lock);
    const uint32_t state = GetBackReadResultLocked(kStageJobReader, &RunStageJobStep);
    StageLoadQueue* queue = g_stageLoadQueue;
    // Whatever the slot says, the reader's thread may yet enter a step:
    // one kicked but not begun when a stop of the readers freed its slot.
    BarStageStep();
    if (state == kBackReadRunning) {
      // The reader's slot stays running until the poll sees the worker
      // idle, and its notify then ends the job. Until then the job stays
      // current, so no other starts, but it is withdrawn: no further step
      // is requested and no completion runs on a model set that is gone.
      if (queue != nullptr) {
        LockOrGlobalScope hold(queue->lock);
        if (queue->current.handle != kStageJobNone) {
          queue->current.done = nullptr;
          queue->current.stepCount = queue->current.stepsDone + 1;
        }
      }
    } else {
      if (state != kBackReadFree) CancelBackRead(kStageJobReader, &RunStageJobStep);
      // The job whose step was taken off would stay current for ever, and
      // no later job could start: it ends, without its completion.
      if (queue != nullptr) {
        LockOrGlobalScope hold(queue->lock);
        if (queue->current.handle != kStageJobNone) {
          StageLoadRequest* job = FindLoadRequestById(queue, queue->current.handle);
          if (job != nullptr) ReturnLoadRequest(queue, job);
          queue->current = StageLoadRequest{};
        }
      }
    }
  }
  // Outside every lock: the step takes the device lock and the stage lock.
  AwaitStageStepLeft();
}

void RunStageModelStep(int32_t /*kind*/, int32_t value) { (void)GetStageServices().loadStageModel(value); }

void OnStageModelLoaded(int32_t /*kind*/, int32_t value) {
  StageModel* model = GetActiveStageModel(value);
  if (model == nullptr) return;
  const uint32_t flags = LoadStageModelFlags(model);
  if ((flags & kStageModelEmpty) != 0) return;
  // A record whose read failed holds no whole model: finishing it would
  // bind textures of a model that is not there.
  if ((flags & kSwappableParsed) == 0) return;
  GetStageServices().finishStageModel(model);
}

bool IsFrameStampOld(uint32_t stamp, uint32_t now) { return now - stamp >= kStageJobFrameDelay; }
