#pragma once
// Collision events: per handler slot, the pairs in contact and how many
// deliveries each has been in contact, so that handlers hear begin, stay
// and end.
//
// A slot fires for a pair when its frames-in-contact n equals the slot's
// threshold t (both unsigned, so t = -1 never matches a count), and with
// flag bit 0 also while n < t (bit 1 clear) or n > t (bit 1 set). A pair
// not reported in a delivery ends: with t = -1 or flag bit 3 the handler
// hears it with n = -1 and no output, and the record goes.

#include <cstdint>

#include "engine/collision/narrow_phase.h"
#include "pf/os/sync.h"

namespace hxgl {

class S_CE_OBJECT;

class ICollisionEventHandler {
 public:
  virtual ~ICollisionEventHandler() = default;
  // Slot 1. n = -1 and a null output report an end.
  virtual void OnCollisionEvent(int32_t slot, S_CE_OBJECT* a, S_CE_OBJECT* b, int32_t n,
                                S_CE_BNP_OUTPUT* output) = 0;
};

enum CE_EVENT_FLAG : uint32_t {
  CE_EVENT_RANGE = 1u << 0,      // also fire on the threshold's one side
  CE_EVENT_ABOVE = 1u << 1,      // that side is above it
  CE_EVENT_PASS_ON = 1u << 2,    // the result still reaches the result callbacks
  CE_EVENT_REPORT_END = 1u << 3,
};

inline constexpr int32_t kCeEventSlots = 32;
inline constexpr int32_t kCePairStateGrowth = 64;

struct S_CE_EVENT_SLOT {
  ICollisionEventHandler* handler;  // null: empty
  int32_t index;
  uint32_t word;
  int32_t threshold;
  uint32_t flags;
  int32_t subscribedCount;
  int32_t subscribedCapacity;
  S_CE_OBJECT** subscribed;  // each holds a reference
  uint32_t extra[2];
};

struct S_CE_PAIR_STATE {
  S_CE_OBJECT* lower;  // by address
  S_CE_OBJECT* higher;
  S_CE_EVENT_SLOT* slot;
  uint32_t framesInContact;
  uint32_t seen;  // in the current delivery
};

struct S_CE_PAIR_STATE_LIST {
  int32_t count;
  int32_t capacity;
  S_CE_PAIR_STATE* records;
};

struct alignas(128) S_CE_EVENT_TABLE {
  uint8_t delivering;
  uint32_t activeMask;
  int32_t activeCount;
  pf::os::CSpinLock lock;
  S_CE_EVENT_SLOT slots[kCeEventSlots];
  S_CE_PAIR_STATE_LIST lists[kCeEventSlots];

  // Starts a delivery: takes the lock and clears every seen word.
  void BeginDelivery();
  // Whether the job's result is consumed by the handlers.
  bool Dispatch(S_CE_OBJECT* a, S_CE_OBJECT* b, S_CE_BNP_OUTPUT* output,
                IMemoryAllocator* allocator);
  // Reports the ends and releases the lock.
  void EndDelivery();
  // Under the lock: the object leaves slot k (its words lose bit k, the
  // slot drops its reference).
  void Detach(int32_t k, S_CE_OBJECT* object);
  // Every slot's objects leave; the active slots are cleared.
  void Clear(IMemoryAllocator* allocator);
  void Free(IMemoryAllocator* allocator);
};

}  // namespace hxgl
