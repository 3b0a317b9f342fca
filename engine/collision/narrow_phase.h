#pragma once
// The records a world's narrow phase runs on: the pair a broad-phase
// callback sees, job inputs and outputs, the job queues and the keyed
// callback rows.
//
// Queue 1 holds overlap and push-out jobs, queue 2 contact jobs. A job is
// its record (input, then output) and the function that fills the output.
// Records stay valid until the next Collide; callbacks copy what they keep.

#include <atomic>
#include <cstdint>

#include "engine/collision/shape_dispatch.h"
#include "engine/core/lazy_functionoid.h"
#include "pf/os/sync.h"

namespace hxgl {

class IMemoryAllocator;
class S_CE_OBJECT;

// What a broad-phase pair callback receives. Collide offers the pair with
// queryKind kCePairUnmarked; a callback may mark it with the job the pair
// is to get (CE_JOB_OVERLAP: reported without a push-out, CE_JOB_PUSHOUT:
// pushed apart), and a marked pair gets that job whatever the callbacks
// answered. Contact requests carry the requester's value here.
class CCollisionBpPair {
 public:
  S_CE_OBJECT* objectA;
  S_CE_OBJECT* objectB;
  void* extraData;
  int32_t queryKind;
};
inline constexpr int32_t kCePairUnmarked = -1;

enum CE_JOB_KIND : int32_t {
  CE_JOB_OVERLAP = 0,
  CE_JOB_PUSHOUT = 1,
};

struct S_CE_BNP_INPUT {
  S_CE_OBJECT* objectA;
  S_CE_OBJECT* objectB;
  void* extraData;    // null for the pairs Collide queues
  int32_t queryKind;  // CE_JOB_*, or the requester's value for contacts
};

// Queue-1 jobs fill the first form, queue-2 jobs the contact set.
union S_CE_BNP_OUTPUT {
  struct {
    S_VECTOR4 pointA;
    S_VECTOR4 pointB;
    int32_t result;
    float pushOut[3];  // for (A, B)
  } pair;
  S_CE_CONTACT_SET contacts;
};

struct S_CE_JOB_RECORD {
  S_CE_BNP_INPUT input;
  S_CE_BNP_OUTPUT output;
};

using CeJobFn = void (*)(S_CE_JOB_RECORD* record);
void RunOverlapJob(S_CE_JOB_RECORD* record);
void RunPushOutJob(S_CE_JOB_RECORD* record);
void RunContactJob(S_CE_JOB_RECORD* record);

struct S_CE_JOB_QUEUE {
  std::atomic<int32_t> jobCount;
  int32_t executed;
  int32_t delivered;
  int32_t jobSize;
  int32_t capacity;
  int32_t threadCount;
  CeJobFn* functions;
  S_CE_JOB_RECORD* records;
  IMemoryAllocator* allocator;
  pf::os::CSpinLock lock;
  int32_t firstCapacity;  // the larger of the world's queue words
  int32_t growth;

  // Under the queue's lock: grows when full (first to firstCapacity, then
  // in steps of growth until above the count), copies the record and its
  // function, counts the job. False when the queue cannot grow (the job
  // is lost).
  bool Enqueue(const S_CE_JOB_RECORD& record, CeJobFn function);
  // Runs every job on the calling thread and records how many ran.
  void RunAll();
  void Empty();
  void Free();
};

using CeCallback = gp::LazyFunctionoid<unsigned int>;

// Row 0 holds broad-phase pair callbacks (one argument, the pair), row 1
// result callbacks (input, output). At most one entry per key and row.
struct S_CE_CALLBACK_ENTRY {
  CeCallback* functor;
  int32_t mode;
  uint16_t key;
  uint32_t mask;  // 1 << key
};

struct S_CE_CALLBACK_ROW {
  int32_t count;
  int32_t capacity;
  S_CE_CALLBACK_ENTRY* entries;
};

enum CE_GROUP_MODE : int32_t {
  CE_GROUP_BOTH = 0,    // both objects in the key's group
  CE_GROUP_EITHER = 1,  // at least one
  CE_GROUP_ONE = 2,     // exactly one
};

// Whether an entry applies to a pair of objects with these group masks.
bool CallbackApplies(const S_CE_CALLBACK_ENTRY& entry, uint32_t groupA, uint32_t groupB);

}  // namespace hxgl
