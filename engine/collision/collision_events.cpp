/*
 * Decides which pairs of objects raise collision events and counts, separately for each slot, for
 * how many passes a pair has been in contact. BeginDelivery takes the lock and clears the seen
 * marks, Dispatch marks the pairs it is given, and EndDelivery drops the unmarked ones and
 * releases the lock. The three must run in that order, and the handlers they call run with the
 * lock held. Pair records outlive a pass, which is how a new contact is told from a lasting one.
 */
#include "engine/collision/collision_events.h"

#include <cstring>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

// If just one object is exclusive the pair passes; two exclusive ones need different handler
// masks. Otherwise they must share a slot: masks 0b0110 and 0b0011 share slot 1, and a's eventMask
// bit or a difference between the event words there lets the pair pass.
bool ShouldDispatch(const S_CE_OBJECT* a, const S_CE_OBJECT* b) {
  if (a->eventExclusive == 0) {
    if (b->eventExclusive != 0) return true;
    const uint32_t common = a->handlerMask & b->handlerMask;
    if (common == 0) return false;
    if ((a->eventMask & common) != 0) return true;
    return (common & (a->eventWord ^ b->eventWord)) != 0;
  }
  return b->eventExclusive == 0 || a->handlerMask != b->handlerMask;
}

uint32_t SlotsToVisit(const S_CE_OBJECT* a, const S_CE_OBJECT* b) {
  if (a->eventExclusive != 0) return a->handlerMask;
  if (b->eventExclusive != 0) return b->handlerMask;
  return a->handlerMask & b->handlerMask;
}

}  // namespace

void S_CE_EVENT_TABLE::BeginDelivery() {
  lock.Lock();
  delivering = 1;
  for (S_CE_PAIR_STATE_LIST& list : lists) {
    for (int32_t k = 0; k < list.count; ++k) list.records[k].seen = 0;
  }
}

bool S_CE_EVENT_TABLE::Dispatch(S_CE_OBJECT* a, S_CE_OBJECT* b, S_CE_BNP_OUTPUT* output,
                                IMemoryAllocator* allocator) {
  if (!ShouldDispatch(a, b)) return false;
  // Ordering by address lets (a, b) and (b, a) find the same record.
  S_CE_OBJECT* lower = a < b ? a : b;
  S_CE_OBJECT* higher = a < b ? b : a;
  bool consumed = false;
  const uint32_t visit = SlotsToVisit(a, b);
  for (int32_t k = 0; k < kCeEventSlots; ++k) {
    S_CE_EVENT_SLOT& slot = slots[k];
    if ((visit & (1u << k)) == 0 || slot.handler == nullptr) continue;
    if ((slot.flags & CE_EVENT_PASS_ON) == 0) consumed = true;
    S_CE_PAIR_STATE_LIST& list = lists[k];
    S_CE_PAIR_STATE* state = nullptr;
    for (int32_t r = 0; r < list.count && state == nullptr; ++r) {
      if (list.records[r].lower == lower && list.records[r].higher == higher) state = &list.records[r];
    }
    if (state == nullptr) {
      if (list.count == list.capacity) {
        const int32_t capacity = list.capacity + kCePairStateGrowth;
        void* memory = allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_PAIR_STATE) * capacity),
                                        kCollisionTag);
        if (memory == nullptr) continue;  // no state: this pair is not tracked in the slot
        if (list.records != nullptr) {
          std::memcpy(memory, list.records, sizeof(S_CE_PAIR_STATE) * list.count);
          allocator->Free(list.records);
        }
        list.records = static_cast<S_CE_PAIR_STATE*>(memory);
        list.capacity = capacity;
      }
      state = &list.records[list.count++];
      *state = {lower, higher, &slot, 0, 0};
    }
    // A pair dispatched again in the same pass is counted and reported once.
    if (state->seen != 0) continue;
    const uint32_t n = state->framesInContact;
    const uint32_t t = static_cast<uint32_t>(slot.threshold);
    // n starts at 0, so threshold 3 alone fires on the fourth pass in contact; CE_EVENT_RANGE
    // makes it fire at 0 to 3, or from 3 on with CE_EVENT_ABOVE as well. Threshold -1 converts to
    // the largest uint32_t, so without CE_EVENT_RANGE such a slot mainly hears of contacts ending.
    bool fire = n == t;
    if (!fire && (slot.flags & CE_EVENT_RANGE) != 0) {
      fire = (slot.flags & CE_EVENT_ABOVE) != 0 ? n > t : n < t;
    }
    state->seen = 1;
    state->framesInContact = n + 1;
    if (fire) slot.handler->OnCollisionEvent(k, a, b, static_cast<int32_t>(n), output);
  }
  return consumed;
}

void S_CE_EVENT_TABLE::EndDelivery() {
  for (int32_t k = 0; k < kCeEventSlots; ++k) {
    S_CE_PAIR_STATE_LIST& list = lists[k];
    const S_CE_EVENT_SLOT& slot = slots[k];
    const bool reportEnds = slot.threshold == -1 || (slot.flags & CE_EVENT_REPORT_END) != 0;
    int32_t kept = 0;
    for (int32_t r = 0; r < list.count; ++r) {
      // Compacts in place: kept never exceeds r, so no unread record is overwritten. A dropped
      // pair loses its count, so its next contact starts at 0 again.
      const S_CE_PAIR_STATE state = list.records[r];
      if (state.seen != 0) {
        list.records[kept++] = state;
        continue;
      }
      if (reportEnds && slot.handler != nullptr) {
        slot.handler->OnCollisionEvent(k, state.lower, state.higher, -1, nullptr);
      }
    }
    list.count = kept;
  }
  delivering = 0;
  lock.Unlock();
}

void S_CE_EVENT_TABLE::Detach(int32_t k, S_CE_OBJECT* object) {
  S_CE_EVENT_SLOT& slot = slots[k];
  bool held = false;
  {
    SpinLockGuard guard(&lock);
    object->eventExclusive = 0;
    object->handlerMask &= ~(1u << k);
    object->eventMask &= ~(1u << k);
    for (int32_t s = 0; s < slot.subscribedCount; ++s) {
      if (slot.subscribed[s] != object) continue;
      for (int32_t j = s + 1; j < slot.subscribedCount; ++j) slot.subscribed[j - 1] = slot.subscribed[j];
      --slot.subscribedCount;
      held = true;
      break;
    }
  }
  // Done after the guard's scope has ended, so that whatever Release sets off does not run under
  // the spin lock.
  if (held) object->Release();
}

void S_CE_EVENT_TABLE::Clear(IMemoryAllocator* allocator) {
  for (int32_t k = 0; k < kCeEventSlots; ++k) {
    S_CE_EVENT_SLOT& slot = slots[k];
    while (slot.subscribedCount > 0) Detach(k, slot.subscribed[0]);
    if (slot.subscribed != nullptr) allocator->Free(slot.subscribed);
    slot.subscribed = nullptr;
    slot.subscribedCapacity = 0;
  }
  activeMask = 0;
  activeCount = 0;
}

void S_CE_EVENT_TABLE::Free(IMemoryAllocator* allocator) {
  Clear(allocator);
  for (S_CE_PAIR_STATE_LIST& list : lists) {
    if (list.records != nullptr) allocator->Free(list.records);
    // With the pointer reset to null, a repeated Free finds no records to give back.
    list = {0, 0, nullptr};
  }
}

}  // namespace hxgl
