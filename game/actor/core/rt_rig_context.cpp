#include "game/actor/core/rt_rig_context.h"

#include <cstring>
#include <new>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "pf/os/sync.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"

// Sections: the served context and the worker, set-up and release, the
// producer, the drain.

namespace {

constexpr int32_t kRigWorkerPriority = 4;
constexpr uint32_t kRigWorkerStack = 0x8000;
constexpr uint32_t kScratchAlignment = 128;
// The rig data header's third 32-bit word: the bytes of the block.
constexpr uint32_t kRigHeaderBytes = 12;
constexpr uint32_t kRigSizeWordOffset = 8;

alignas(kScratchAlignment) uint8_t g_scratch[kRtRigScratchBytes];

// Work functions take no argument: the worker serves the one context set
// up last.
std::atomic<RtRigContext*> g_served{nullptr};

void Enter(RtRigContext* context) { EnterLockOrGlobal(context->lock); }
void Leave(RtRigContext* context) { LeaveLockOrGlobal(context->lock); }

// A 128-byte-aligned run of `bytes` from the scratch; null when it does not
// fit.
uint8_t* TakeScratch(RtRigContext* context, uint32_t bytes) {
  const uint32_t start =
      (static_cast<uint32_t>(context->scratchUsed) + kScratchAlignment - 1) & ~(kScratchAlignment - 1);
  if (start > static_cast<uint32_t>(context->scratchCapacity) ||
      bytes > static_cast<uint32_t>(context->scratchCapacity) - start) {
    return nullptr;
  }
  context->scratchUsed = static_cast<int32_t>(start + bytes);
  return context->scratchBase + start;
}

const RigRecord* FindRigRecord(const RigDataArea* area, int32_t rigId) {
  if (area == nullptr || !IsRigId(rigId)) return nullptr;
  for (const RigRecord& record : area->records) {
    if (record.modelId == rigId) return &record;
  }
  return nullptr;
}

// Copies the job's rig data into `copy` under the lock the loader writes
// and frees the records under; the byte count, or -1 when the job has no
// usable data (none for its id, or too short for its own header).
int64_t CopyRigData(RtRigContext* context, int32_t rigId, uint8_t* copy) {
  int64_t copied = -1;
  Enter(context);
  const RigRecord* record = FindRigRecord(&context->data, rigId);
  if (record != nullptr && record->data != nullptr && record->size >= kRigHeaderBytes) {
    uint32_t bytes = 0;
    memcpy(&bytes, static_cast<const uint8_t*>(record->data) + kRigSizeWordOffset, sizeof bytes);
    // The header's byte count comes from the file: never beyond what was
    // read nor beyond the copy, and a count short of its own header names
    // no usable block.
    if (bytes > record->size) bytes = record->size;
    if (bytes > kRtRigDataCopyBytes) bytes = kRtRigDataCopyBytes;
    if (bytes >= kRigHeaderBytes) {
      memcpy(copy, record->data, bytes);
      copied = bytes;
    }
  }
  Leave(context);
  return copied;
}

void RunJob(RtRigContext* context, const RtRigJob& job) {
  // Without a program the job is dropped: the pose keeps its animated bones.
  if (context->program == nullptr) return;
  context->scratchUsed = 0;
  uint8_t* matrices = TakeScratch(context, kRtRigMatrixAreaBytes);
  uint8_t* copy = TakeScratch(context, kRtRigDataCopyBytes);
  if (copy == nullptr) return;
  const int64_t copied = CopyRigData(context, job.rigId, copy);
  if (copied < 0) return;
  const uint32_t bytes = static_cast<uint32_t>(copied);
  // Programs read fixed offsets: a short block must not show them the tail
  // of the job before.
  memset(copy + bytes, 0, kRtRigDataCopyBytes - bytes);
  context->program(RtRigProgramFor(job.rigId), copy, bytes, &job, matrices);
}

void RunRigWorker(RtRigContext* context) {
  for (;;) {
    int32_t slot = -1;
    bool finish = false;
    Enter(context);
    if (context->ringCount > 0) {
      slot = context->ringStorage[context->ringHead];
      context->ringHead = (context->ringHead + 1) % context->ringCapacity;
      --context->ringCount;
    } else {
      finish = context->drain != 0;
    }
    Leave(context);
    if (finish) return;
    if (slot < 0) {
      // Auto-reset: a successful wait resets the event. A signal left from
      // an earlier push only costs one more look at the ring.
      pf::os::WaitOne(context->wake, pf::os::kInfinite);
      continue;
    }
    RunJob(context, context->jobs[slot]);
  }
}

void RigWorkerEntry() {
  if (RtRigContext* context = g_served.load(std::memory_order_acquire)) RunRigWorker(context);
}

void ClearJobs(RtRigContext* context) {
  for (RtRigJob& job : context->jobs) job = RtRigJob{};
}

// Closes the area to loaders and waits for those inside to leave; a loader
// arriving now backs out. The marks are sequentially consistent, so a
// loader either sees the area closing or is counted before the wait looks.
void CloseRigDataArea(RigDataArea* area) {
  area->closing.store(1);
  // A loader inside may be reading a whole sub-file: wait in short sleeps
  // rather than spin a core for it.
  while (area->readers.load() != 0) pf::os::Sleep(1);
}

void OpenRigDataArea(RigDataArea* area) { area->closing.store(0); }

}  // namespace

void* FindLoadedRigData(const RigDataArea* area, int32_t rigId) {
  const RigRecord* record = FindRigRecord(area, rigId);
  return record != nullptr ? record->data : nullptr;
}

bool BeginRigDataRead(RigDataArea* area) {
  area->readers.fetch_add(1);
  if (area->closing.load() == 0) return true;
  area->readers.fetch_sub(1);
  return false;
}

void EndRigDataRead(RigDataArea* area) { area->readers.fetch_sub(1); }

RtRigProgramKind RtRigProgramFor(int32_t rigId) {
  const bool a = (rigId >= 9605 && rigId <= 11874) || (rigId >= 15133 && rigId <= 21046);
  return a ? RtRigProgramKind::kA : RtRigProgramKind::kB;
}

// ------------------------------------------------------------ set-up, release

bool ApplyRtRig(RtRigContext* context, RtRigProgram program) {
  if (context->wake != nullptr) return context->started != 0;
  RtRigContext* none = nullptr;
  if (!g_served.compare_exchange_strong(none, context, std::memory_order_acq_rel)) return false;

  // A loader may already be acquiring rig data under the global lock: the
  // files and the lock are put in place while none is inside.
  CloseRigDataArea(&context->data);
  context->scratchBase = g_scratch;
  context->scratchUsed = 0;
  context->scratchCapacity = static_cast<int32_t>(kRtRigScratchBytes);
  ClearJobs(context);
  for (int32_t i = 0; i < 2; ++i) {
    LinkDataContainer& file = context->files[i];
    context->data.containers[i] = file.LoadOffsetTable(kRigFileIds[i], nullptr) ? &file : nullptr;
  }
  context->wake = new (std::nothrow) pf::os::CEvent(false, false);
  if (context->wake == nullptr) {
    // Loaders reaching the reopened area must find no files: records they
    // filled now would outlive this failed set-up, and a release arriving
    // during the next set-up's close would be lost.
    for (int32_t i = 0; i < 2; ++i) {
      context->data.containers[i] = nullptr;
      context->files[i].Release();
    }
    OpenRigDataArea(&context->data);
    g_served.store(nullptr, std::memory_order_release);
    return false;
  }
  // Without a lock object of its own the global resource lock serves.
  EnsureLock(&context->lock);
  context->data.lock = context->lock;
  OpenRigDataArea(&context->data);
  memset(context->ringStorage, 0, sizeof context->ringStorage);
  context->ringCapacity = kRtRigJobCount;
  context->ringCount = 0;
  context->ringHead = 0;
  context->drain = 0;
  context->pending.store(0);
  context->program = program;
  const bool started = context->worker.Start(&RigWorkerEntry, kRigWorkerPriority, kRigWorkerStack, "ApplyRtRig");
  context->started = started ? 1 : 0;
  return started;
}

void RtRigRelease(RtRigContext* context) {
  // A loader inside a call (the actor manager's reset may run while the
  // resource loader works) could otherwise enter the lock dropped below or
  // read a sub-file of a closed file: the area is closed until the end.
  CloseRigDataArea(&context->data);
  // A worker kicked and not drained waits on its event for ever: the stop
  // below would never see it idle.
  DrainRtRigWorker(context);
  context->worker.Stop();
  context->started = 0;
  delete context->wake;
  context->wake = nullptr;
  // The records go under the lock the loader changes them under; only then
  // does the area stop naming the lock, and the lock is dropped last.
  hxgl::CDX9CriticalSection* lock = context->lock;
  EnterLockOrGlobal(lock);
  for (RigRecord& record : context->data.records) {
    if (record.data != nullptr) GetProgramHeap().heap.Free(record.data);
    record = RigRecord{};
  }
  context->data.lock = nullptr;
  LeaveLockOrGlobal(lock);
  ReleaseAndClear(&context->lock);
  context->ringCapacity = 0;
  context->ringCount = 0;
  context->ringHead = 0;
  context->program = nullptr;
  for (int32_t i = 0; i < 2; ++i) {
    context->data.containers[i] = nullptr;
    context->files[i].Release();
  }
  context->scratchBase = nullptr;
  context->scratchUsed = 0;
  context->scratchCapacity = 0;
  // Loaders now find the area as before any set-up: the global lock, no
  // files, no records.
  OpenRigDataArea(&context->data);
  RtRigContext* self = context;
  g_served.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// --------------------------------------------------------------- producer

int32_t PostRtRigJob(RtRigContext* context, void* target, int32_t boneCount, int32_t rigId) {
  if (target == nullptr || !IsRigId(rigId) || context->wake == nullptr) return -1;
  int32_t slot = -1;
  for (int32_t i = 0; i < kRtRigJobCount; ++i) {
    const RtRigJob& job = context->jobs[i];
    if (job.target == nullptr || !IsRigId(job.rigId)) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return -1;
  context->jobs[slot] = RtRigJob{target, boneCount, rigId};
  Enter(context);
  if (context->ringCount < context->ringCapacity) {
    const int32_t tail = (context->ringHead + context->ringCount) % context->ringCapacity;
    context->ringStorage[tail] = static_cast<uint8_t>(slot);
    ++context->ringCount;
  }
  Leave(context);
  context->wake->Set();
  if (context->pending.exchange(1) == 0) context->worker.Kick();
  return slot;
}

// ------------------------------------------------------------------ drain

void DrainRtRigWorker(RtRigContext* context) {
  if (context->pending.load() != 0) {
    Enter(context);
    context->drain = 1;
    Leave(context);
    if (context->wake != nullptr) context->wake->Set();
    context->worker.WaitIdle();
    Enter(context);
    context->drain = 0;
    Leave(context);
    context->pending.store(0);
  }
  ClearJobs(context);
}
