#pragma once
// RtRigContext: the real-time rig's worker and the records it shares with
// the stepping thread, one inside the actor manager's frame block.
//
// Sections: the records, set-up and release, the producer, the drain.
//
// Per frame the context cycles idle -> kicked by the first posted job ->
// jobs posted and run concurrently on the "ApplyRtRig" worker -> drained by
// the post-collision phase -> idle. The drain returns only when every job
// posted before it has run, so the rig results are complete before the
// phase goes on. The ring's count, head and contents and the drain flag
// change only under the context's lock; the scratch belongs to the worker
// alone while it runs.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"
#include "game/data/archive/linkdata_container.h"

namespace hxgl {
class CDX9CriticalSection;
}
namespace pf::os {
class CEvent;
}

// ---------------------------------------------------------------- records ---

inline constexpr int32_t kLastRigId = 21246;
// Rig ids are model ids; an id outside 0..21,246 names no rig (a record or
// job slot holding one is free).
inline constexpr bool IsRigId(int32_t id) { return id >= 0 && id <= kLastRigId; }
inline constexpr int32_t kRtRigJobCount = 24;
inline constexpr int32_t kRigRecordCount = 12;
// The two container files whose sub-files hold the rig data.
inline constexpr int32_t kRigFileIds[2] = {23074, 23075};
// One job's scratch: the program's matrix area, then the copy of its rig
// data, each on a 128-byte boundary.
inline constexpr uint32_t kRtRigScratchBytes = 0x21800;
inline constexpr uint32_t kRtRigMatrixAreaBytes = 0x20000;
inline constexpr uint32_t kRtRigDataCopyBytes = 5120;

// The rig data of the models that have it, shared by reference count: the
// resource loader acquires and releases it with their models, reading it
// from one of the two container files the set-up opens. A record whose
// model id lies outside 0..21,246 is free. `size` is the byte count the
// loader read: the worker copies no more than that.
//
// The loader's thread writes and frees the records while the worker reads
// them: both do so only under `lock` (the rig context's lock once it is set
// up, else the global resource lock), and the worker copies a record's
// data under it, so a release never frees bytes a job is still copying.
struct RigRecord {
  int32_t modelId = -1;
  void* data = nullptr;  // program heap, the record's own
  int32_t count = 0;
  uint32_t size = 0;
};
//
// The rig's set-up and release change the area itself (the lock, the files,
// the records) while a loader may be inside one of its calls: a loader
// holds the area open for a whole call (RigDataReadScope), and set-up and
// release close it first and wait until no loader is left inside; a
// loader that finds it closing backs out as if no rig data could be read.
struct RigDataArea {
  RigRecord records[kRigRecordCount];
  LinkDataContainer* containers[2] = {nullptr, nullptr};
  hxgl::CDX9CriticalSection* lock = nullptr;
  std::atomic<int32_t> readers{0};  // loaders inside a call now
  std::atomic<uint8_t> closing{0};  // set-up or release is changing the area
};

// A loader's call on the area: false, with nothing held, while set-up or
// release is changing it; else the area stays as it is until the read ends.
bool BeginRigDataRead(RigDataArea* area);
void EndRigDataRead(RigDataArea* area);

// The data of the record whose rig id (0..21,246) is `rigId`; null for
// another id, an id no record holds, or no area. Read under the lock the
// records are written under: the loader may free the data otherwise.
void* FindLoadedRigData(const RigDataArea* area, int32_t rigId);

class RigDataReadScope {
 public:
  explicit RigDataReadScope(RigDataArea* area) : area_(area), open_(BeginRigDataRead(area)) {}
  ~RigDataReadScope() {
    if (open_) EndRigDataRead(area_);
  }
  RigDataReadScope(const RigDataReadScope&) = delete;
  RigDataReadScope& operator=(const RigDataReadScope&) = delete;
  bool open() const { return open_; }

 private:
  RigDataArea* area_;
  bool open_;
};

// A posted job: the saved-pose buffer the program corrects in place (48
// bytes per bone), its bone count and the rig (model) id whose data it
// uses. A slot is free when its target is null or its id is out of range;
// a taken slot stays taken until the drain.
struct RtRigJob {
  void* target = nullptr;
  int32_t boneCount = 0;
  int32_t rigId = -1;
};

// The two rig programs: A serves rig ids 9,605..11,874 and 15,133..21,046,
// B all others.
enum class RtRigProgramKind : int32_t { kA = 0, kB = 1 };

// Runs one rig program on `job->target` with `data` (the job's copy of its
// rig data, `dataBytes` of it valid) and `scratch` (the 131,072-byte
// matrix area, 128-byte aligned). Runs on the worker. The copy's bytes past
// `dataBytes` are zero, never an earlier job's rig data.
using RtRigProgram = void (*)(RtRigProgramKind kind, void* data, uint32_t dataBytes, const RtRigJob* job,
                              void* scratch);

struct RtRigContext {
  // The bump area of one job at a time (a fixed buffer of the program).
  uint8_t* scratchBase = nullptr;
  int32_t scratchUsed = 0;
  int32_t scratchCapacity = 0;
  // Rig data files A and B: their offset tables only.
  LinkDataContainer files[2];
  RtRigJob jobs[kRtRigJobCount];
  RigDataArea data;
  // The worker was kicked this frame; the stepping thread's own.
  std::atomic<uint8_t> pending{0};
  pf::os::CEvent* wake = nullptr;  // auto-reset, set after each push
  hxgl::CDX9CriticalSection* lock = nullptr;
  // The ring of job-slot indices, first in first out.
  uint8_t ringStorage[kRtRigJobCount] = {};
  int32_t ringCapacity = 0;
  int32_t ringCount = 0;
  int32_t ringHead = 0;
  uint8_t drain = 0;  // the worker returns once the ring is empty
  RtRigProgram program = nullptr;
  uint8_t started = 0;  // the worker thread is running
  CWorkerThread worker;
};

// -------------------------------------------------------- set-up, release ---

// The manager's rig set-up (its SetUpRtRigWorker step): the scratch, the two
// rig files (a missing or empty one leaves its container null; the rig
// data of its models then cannot be read), the wake event, the lock, the
// empty ring, and the "ApplyRtRig" worker (priority index 4, 0x8000-byte
// stack), idle until the first job. Jobs run `program`; a null program
// drops them, leaving the poses as animated. Only one context is served at
// a time: false when another is, or when the worker could not be started
// (jobs are then never run; posting and draining still work). A context
// set up already is left as it is and gives the same answer again.
bool ApplyRtRig(RtRigContext* context, RtRigProgram program);

// Drains a kicked worker, stops it, drops the event and the lock, frees the
// rig data still held and closes both files. Safe on a context never set
// up and twice.
void RtRigRelease(RtRigContext* context);

// --------------------------------------------------------------- producer ---

// Posts a job: takes the first free slot, fills it, appends its index to
// the ring under the lock, sets the wake event and kicks the worker when
// it was not kicked this frame. The slot index, or -1 when no slot is free,
// the target is null or the rig id lies outside 0..21,246 (such a job
// could never run). A full ring leaves the slot filled but not run.
int32_t PostRtRigJob(RtRigContext* context, void* target, int32_t boneCount, int32_t rigId);

// ------------------------------------------------------------------ drain ---

// When the worker was kicked this frame: asks it to stop once the ring is
// empty, wakes it and waits until it is idle, then clears the flags. Every
// slot is freed for the next frame either way.
void DrainRtRigWorker(RtRigContext* context);

// Which program serves a rig id.
RtRigProgramKind RtRigProgramFor(int32_t rigId);
