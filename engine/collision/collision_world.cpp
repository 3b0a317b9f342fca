/*
 * Builds a collision world, keeps its object array, runs its passes and tears it down. The array
 * stays dense: adding appends and removing moves the last entry into the gap, so the dirty list
 * and the packed pairs can name objects by index. Collide turns the broad phase's pairs into job
 * records in the two queues and runs them; DeliverResults later reads the same records and offers
 * each hit to the event table, then to row 1. Where two locks are held together here, the order is
 * world lock before callback or object lock, callback lock before queue lock, and event lock
 * before object lock.
 */
#include "engine/collision/collision_world.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

// Used when no parameter block is given; ApplyRules still raises it to kCeLeastObjectCapacity, so
// the default world starts with 1,024 entries.
constexpr int32_t kDefaultCapacity = 32;
constexpr int32_t kDefaultPrimarySlabs = 8;
constexpr int32_t kDefaultSecondarySlabs = 4;
constexpr int32_t kRow0Capacity = 64;
constexpr int32_t kRow1Capacity = 256;
// Entries added when a full row takes a new key, so row 0 goes from 64 to 68.
constexpr int32_t kRowGrowth = 4;

// Leaves the row zeroed, so freeing it twice does nothing the second time and a later
// SetGroupCallback can grow it again from capacity 0.
void FreeRow(S_CE_CALLBACK_ROW* row, IMemoryAllocator* allocator) {
  if (row->entries != nullptr) allocator->Free(row->entries);
  *row = {0, 0, nullptr};
}

// Each rule builds on the ones before it, so the order matters. With no block, capacity 32 becomes
// 1,024, and growth step, queue capacity and queue growth, all 0, follow to 1,024; the slabs stay
// 8 and 4. A given queue capacity of 200 with queue growth 0 yields growth 200.
S_CE_WORLD_PARAMETERS ApplyRules(const S_CE_WORLD_PARAMETERS* given, IMemoryAllocator* fallback) {
  S_CE_WORLD_PARAMETERS p = {};
  if (given == nullptr) {
    p.initialCapacity = kDefaultCapacity;
    p.primarySlabs = kDefaultPrimarySlabs;
    p.secondarySlabs = kDefaultSecondarySlabs;
  } else {
    p = *given;
  }
  if (p.initialCapacity < kCeLeastObjectCapacity) p.initialCapacity = kCeLeastObjectCapacity;
  if (p.growthStep <= 0) p.growthStep = p.initialCapacity;
  if (p.queueCapacity <= 0) p.queueCapacity = p.initialCapacity;
  if (p.queueGrowth <= 0) p.queueGrowth = p.queueCapacity;
  if (p.broadPhaseAllocator == nullptr) p.broadPhaseAllocator = fallback;
  if (p.callbackAllocator == nullptr) p.callbackAllocator = fallback;
  if (p.primarySlabs <= 0) p.primarySlabs = 1;
  if (p.primarySlabs > kCeMaxSlabs) p.primarySlabs = kCeMaxSlabs;
  if (p.secondarySlabs <= 0) p.secondarySlabs = 1;
  if (p.secondarySlabs > kCeMaxSlabs) p.secondarySlabs = kCeMaxSlabs;
  // Compared after both counts are clamped: 100 and 80 become 64 and 64, while 4 and 10 become 4
  // and 4.
  if (p.secondarySlabs > p.primarySlabs) p.secondarySlabs = p.primarySlabs;
  return p;
}

}  // namespace

bool AppendDirtyIndex(S_CE_WORLD* world, int32_t index) {
  return world->broadPhase->AppendDirty(index);
}

S_CE_WORLD* S_CE_WORLD::Create(CCollisionSystem* system, const S_CE_WORLD_PARAMETERS* given) {
  if (system == nullptr) return nullptr;
  IMemoryAllocator* allocator = system->GetAllocator();
  void* memory = allocator->AllocAligned(sizeof(S_CE_WORLD), alignof(S_CE_WORLD), kCollisionTag);
  if (memory == nullptr) return nullptr;
  S_CE_WORLD* world = new (memory) S_CE_WORLD();
  world->refCount_ = 1;
  world->allocator = allocator;
  world->system = system;
  // Set before the first step that can fail, because Destroy frees the rows through
  // parameters.callbackAllocator.
  world->parameters = ApplyRules(given, allocator);
  const S_CE_WORLD_PARAMETERS& p = world->parameters;
  for (S_CE_JOB_QUEUE& queue : world->queues) {
    queue.jobSize = static_cast<int32_t>(sizeof(S_CE_JOB_RECORD));
    queue.threadCount = ProcessorCount();
    queue.allocator = p.callbackAllocator;
    // The first block holds at least one growth step: capacity 1,024 with growth 4,096 starts at
    // 4,096.
    queue.firstCapacity = std::max(p.queueCapacity, p.queueGrowth);
    queue.growth = p.queueGrowth;
  }
  // The chain stops at the first failure. Row 0 must have its entries before the built-in callback
  // is registered under key 0.
  bool ok = world->GrowObjects(static_cast<uint32_t>(p.initialCapacity)) &&
            world->GrowRow(&world->rows[0], kRow0Capacity) &&
            world->GrowRow(&world->rows[1], kRow1Capacity) &&
            world->SetGroupCallback(0, 0, CE_GROUP_EITHER, &world->acceptPair);
  if (ok) {
    void* table = allocator->AllocAligned(sizeof(S_CE_EVENT_TABLE), 128, kCollisionTag);
    if (table != nullptr) {
      std::memset(table, 0, sizeof(S_CE_EVENT_TABLE));
      world->events = new (table) S_CE_EVENT_TABLE();
    }
    ok = table != nullptr;
  }
  if (ok) {
    void* bp = p.broadPhaseAllocator->AllocAligned(sizeof(S_CE_BROADPHASE), 128, kCollisionTag);
    if (bp != nullptr) {
      // Stored in the world before Init runs, so that when Init or Reserve fails, Destroy finds
      // the block and frees it.
      world->broadPhase = static_cast<S_CE_BROADPHASE*>(bp);
      std::memset(bp, 0, sizeof(S_CE_BROADPHASE));
      ok = world->broadPhase->Init(p.broadPhaseAllocator, &world->objects, p.primarySlabs,
                                   p.secondarySlabs, p.growthStep, system->GetParallelFlag()) &&
           world->broadPhase->Reserve(p.initialCapacity);
    } else {
      ok = false;
    }
  }
  if (!ok) {
    // The world may be only partly built here, which is why Destroy and RemoveAllLocked test the
    // event table, the broad phase and the array for null.
    world->Destroy();
    return nullptr;
  }
  return world;
}

void S_CE_WORLD::Destroy() {
  {
    // The inner scope releases the lock before the world's destructor runs, since the lock is a
    // member of the world.
    SpinLockGuard guard(&worldLock);
    RemoveAllLocked();
  }
  if (events != nullptr) {
    events->Free(allocator);
    allocator->Free(events);
    events = nullptr;
  }
  if (broadPhase != nullptr) {
    // Read out first, because the pointer lives in the record that is about to be freed, and this
    // allocator may differ from the world's own.
    IMemoryAllocator* bpAllocator = broadPhase->allocator;
    broadPhase->Free();
    bpAllocator->Free(broadPhase);
    broadPhase = nullptr;
  }
  if (objects.objects != nullptr) allocator->Free(objects.objects);
  for (S_CE_JOB_QUEUE& queue : queues) {
    if (queue.allocator != nullptr) queue.Free();
  }
  for (S_CE_CALLBACK_ROW& row : rows) FreeRow(&row, parameters.callbackAllocator);
  if (system != nullptr) system->DetachWorld(this);
  // Copied out for the same reason: the member is gone once the destructor has run. The world was
  // built by placement new in allocator memory, so it is destroyed and freed in two steps.
  IMemoryAllocator* own = allocator;
  this->~S_CE_WORLD();
  own->Free(this);
}

// Allocates before it lets go of the old array, so a failure leaves the world as it was. The count
// does not change; the capacity must not be below it, as that many pointers are copied.
bool S_CE_WORLD::GrowObjects(uint32_t capacity) {
  void* memory = allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_OBJECT*) * capacity),
                                  kCollisionTag);
  if (memory == nullptr) return false;
  S_CE_OBJECT** grown = static_cast<S_CE_OBJECT**>(memory);
  if (objects.objects != nullptr) {
    std::memcpy(grown, objects.objects, sizeof(S_CE_OBJECT*) * objects.count);
    allocator->Free(objects.objects);
  }
  objects.objects = grown;
  objects.capacity = capacity;
  return true;
}

bool S_CE_WORLD::ContainsObject(S_CE_OBJECT* object) {
  SpinLockGuard guard(&worldLock);
  // The index is tested for range before it is used to read the array, and the last test confirms
  // that the slot really holds this object.
  return object != nullptr && object->world == this && object->index >= 0 &&
         static_cast<uint32_t>(object->index) < objects.count &&
         objects.objects[object->index] == object;
}

bool S_CE_WORLD::AddObject(S_CE_OBJECT* object) {
  if (object == nullptr) return false;
  SpinLockGuard guard(&worldLock);
  if (object->world != nullptr || objects.count >= kCeMaxWorldObjects) return false;
  if (objects.count >= objects.capacity) {
    uint32_t capacity = objects.capacity + static_cast<uint32_t>(parameters.growthStep);
    // With the default step the capacity goes 1,024, 2,048 and so on to 64,512; the next step
    // would give 65,536 and is cut to 65,535. Indices then end at 65,534, which fits the 16-bit
    // halves of a packed pair.
    if (capacity > kCeMaxWorldObjects) capacity = kCeMaxWorldObjects;
    // The broad phase first: its dirty list must have room for every
    // object before the array says the object is in.
    if (broadPhase->entryCapacity < static_cast<int32_t>(capacity) &&
        !broadPhase->Reserve(static_cast<int32_t>(capacity))) {
      return false;
    }
    // Nothing has been recorded for the object yet, so a failure here needs no undoing.
    if (!GrowObjects(capacity)) return false;
  }
  const int32_t index = static_cast<int32_t>(objects.count);
  objects.objects[objects.count++] = object;
  object->AddRef();
  {
    SpinLockGuard objectGuard(&object->lock);
    object->world = this;
    object->index = index;
    // The flag is set along with the append below, so Update, which lists only objects whose flag
    // is 0, does not list this one twice.
    object->dirty = 1;
  }
  broadPhase->AppendDirty(index);
  changed = 1;
  return true;
}

void S_CE_WORLD::RemoveObject(S_CE_OBJECT* object) {
  if (object == nullptr) return;
  {
    SpinLockGuard guard(&worldLock);
    if (object->world != this || object->index < 0 ||
        static_cast<uint32_t>(object->index) >= objects.count ||
        objects.objects[object->index] != object) {
      return;
    }
    const int32_t i = object->index;
    const int32_t l = static_cast<int32_t>(objects.count) - 1;
    // Told of the move while the array still shows the old order. With five objects, removing
    // index 1 gives i = 1 and l = 4: object 4 takes index 1 and the count drops to 4.
    if (l < broadPhase->entryCapacity) broadPhase->RemoveIndex(i, l, object);
    S_CE_OBJECT* last = objects.objects[l];
    objects.objects[i] = last;
    last->index = i;
    --objects.count;
    object->world = nullptr;
    // Must follow the write to last->index: when the object is itself the last one, both writes
    // hit the same field and -1 has to win.
    object->index = -1;
    changed = 1;
    for (int32_t k = 0; k < kCeEventSlots; ++k) {
      // SubscribeEventObject sets bit k for slot k, so a mask of 5 detaches the object from slots
      // 0 and 2.
      if ((object->handlerMask & (1u << k)) != 0) events->Detach(k, object);
    }
  }
  // Gives up the world's reference after the world lock is released, so a destruction it causes
  // does not run under that lock.
  object->Release();
}

// The caller holds the world lock. Each object loses its world and index before its reference is
// dropped, since the release may be the last one.
void S_CE_WORLD::RemoveAllLocked() {
  if (events != nullptr) events->Clear(allocator);
  for (uint32_t k = 0; k < objects.count; ++k) {
    S_CE_OBJECT* object = objects.objects[k];
    object->world = nullptr;
    object->index = -1;
    object->Release();
  }
  objects.count = 0;
  // The listed indices name array entries that no longer exist.
  if (broadPhase != nullptr) broadPhase->dirty.count = 0;
  changed = 1;
}

void S_CE_WORLD::RemoveAllObjects() {
  SpinLockGuard guard(&worldLock);
  RemoveAllLocked();
  SpinLockGuard callbacks(&callbackLock);
  // This also drops the built-in entry of row 0. Collide still keeps unmarked pairs then, because
  // a pair counts as accepted until an entry answers 0.
  for (S_CE_CALLBACK_ROW& row : rows) FreeRow(&row, parameters.callbackAllocator);
}

bool S_CE_WORLD::Update() {
  SpinLockGuard guard(&worldLock);
  broadPhase->parallel = system->GetParallelFlag() ? 1 : 0;
  const bool ok = broadPhase->Run();
  if (ok) broadPhase->Resolve();
  for (uint32_t k = 0; k < objects.count; ++k) {
    S_CE_OBJECT* object = objects.objects[k];
    // An object whose flag is still 1 is passed over, so its index is not appended a second time.
    if (object->dirty == 0 && object->world != nullptr) {
      object->dirty = 1;
      broadPhase->AppendDirty(static_cast<int32_t>(k));
    }
  }
  changed = 0;
  return ok;
}

// --- Callbacks and jobs ---

bool S_CE_WORLD::GrowRow(S_CE_CALLBACK_ROW* row, int32_t capacity) {
  void* memory = parameters.callbackAllocator->Alloc(
      static_cast<uint32_t>(sizeof(S_CE_CALLBACK_ENTRY) * capacity), kCollisionTag);
  if (memory == nullptr) return false;
  if (row->entries != nullptr) {
    std::memcpy(memory, row->entries, sizeof(S_CE_CALLBACK_ENTRY) * row->count);
    parameters.callbackAllocator->Free(row->entries);
  }
  row->entries = static_cast<S_CE_CALLBACK_ENTRY*>(memory);
  row->capacity = capacity;
  return true;
}

bool S_CE_WORLD::SetGroupCallback(int32_t rowIndex, uint16_t key, int32_t mode,
                                  CeCallback* functor) {
  if (rowIndex < 0 || rowIndex > 1) return false;
  SpinLockGuard guard(&callbackLock);
  S_CE_CALLBACK_ROW& row = rows[rowIndex];
  // Shifting a 32-bit value by 32 or more is undefined, so larger keys get mask 0: key 5 gives
  // 0x20, key 40 gives 0.
  const uint32_t mask = key < 32 ? 1u << key : 0u;
  for (int32_t k = 0; k < row.count; ++k) {
    if (row.entries[k].key != key) continue;
    // Replaced in place, so a key occurs once per row and keeps its position, which decides when
    // Collide calls it. Setting key 0 in row 0 therefore replaces the built-in entry.
    row.entries[k].functor = functor;
    row.entries[k].mode = mode;
    row.entries[k].mask = mask;
    return true;
  }
  if (row.count == row.capacity && !GrowRow(&row, row.capacity + kRowGrowth)) return false;
  row.entries[row.count++] = {functor, mode, key, mask};
  return true;
}

bool S_CE_WORLD::RemoveGroupCallback(int32_t rowIndex, uint16_t key, const CeCallback* functor) {
  if (rowIndex < 0 || rowIndex > 1) return false;
  SpinLockGuard guard(&callbackLock);
  S_CE_CALLBACK_ROW& row = rows[rowIndex];
  for (int32_t k = 0; k < row.count; ++k) {
    if (row.entries[k].key != key || row.entries[k].functor != functor) continue;
    // Shifts the later entries down instead of swapping in the last one, because callbacks run in
    // row order.
    for (int32_t m = k + 1; m < row.count; ++m) row.entries[m - 1] = row.entries[m];
    --row.count;
    return true;
  }
  return false;
}

bool S_CE_WORLD::RequestContacts(const CCollisionBpPair* pair) {
  S_CE_JOB_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.input = {pair->objectA, pair->objectB, pair->extraData, pair->queryKind};
  for (S_CE_CONTACT& contact : record.output.contacts.contacts) {
    contact.pointA.w = 1.0f;
    contact.pointB.w = 1.0f;
  }
  return queues[1].Enqueue(record, &RunContactJob);
}

bool S_CE_WORLD::Collide() {
  SpinLockGuard guard(&callbackLock);
  // Holds for this pass only; Update sets the flag from the system again.
  broadPhase->parallel = 0;
  const bool passed = broadPhase->Run();
  changed = 0;
  // Emptied before the row-0 callbacks run, so that contact jobs they request through
  // RequestContacts stay queued for this pass.
  for (S_CE_JOB_QUEUE& queue : queues) queue.Empty();
  if (passed) broadPhase->Resolve();
  bool queued = true;
  const S_CE_CALLBACK_ROW& row = rows[0];
  for (const S_CE_PAIR_LIST& list : broadPhase->pairs) {
    for (int32_t k = 0; k < list.count; ++k) {
      // The low half names the first object and the high half the second: 0x00030007 is objects 7
      // and 3.
      S_CE_OBJECT* a = objects.objects[list.pairs[k] & 0xFFFFu];
      S_CE_OBJECT* b = objects.objects[list.pairs[k] >> 16];
      // Either direction is enough to drop the pair: a userId of 4 against a category of 6 shares
      // bit 2, so no callback hears it and no job is queued.
      if ((a->userId & b->category) != 0 || (a->category & b->userId) != 0) continue;
      // Every entry that applies hears the pair, in row order, on one
      // record: what one entry marked, the next sees.
      bool keep = true;
      currentPair = {a, b, nullptr, kCePairUnmarked};
      for (int32_t e = 0; e < row.count; ++e) {
        const S_CE_CALLBACK_ENTRY& entry = row.entries[e];
        if (!CallbackApplies(entry, a->groupMask, b->groupMask)) continue;
        // A callback gets a pointer to the record and may change it, so the objects are restored
        // for each entry while queryKind carries over.
        currentPair.objectA = a;
        currentPair.objectB = b;
        entry.functor->SetArgument(0, &currentPair);
        if (entry.functor->Invoke() == 0) keep = false;
      }
      // A marked pair gets the job its mark names whatever the answers;
      // an unmarked one a push-out job when no entry refused it.
      int32_t kind = currentPair.queryKind;
      if (kind != CE_JOB_OVERLAP && kind != CE_JOB_PUSHOUT) {
        if (!keep) continue;
        kind = CE_JOB_PUSHOUT;
      }
      S_CE_JOB_RECORD record;
      std::memset(&record, 0, sizeof(record));
      record.input = {a, b, nullptr, kind};
      // Enqueue stands to the left of the && so that it still runs for later pairs after one has
      // failed.
      queued = queues[0].Enqueue(record, kind == CE_JOB_OVERLAP ? &RunOverlapJob : &RunPushOutJob) && queued;
    }
  }
  queues[1].RunAll();
  queues[0].RunAll();
  return passed && queued;
}

// Runs under the callback lock taken by DeliverResults, which keeps row 1 from changing during the
// loop. The contacts flag picks which part of the output tells a hit.
void S_CE_WORLD::DeliverQueue(S_CE_JOB_QUEUE* queue, bool contacts) {
  {
    SpinLockGuard guard(&queue->lock);
    queue->delivered = 0;
  }
  const S_CE_CALLBACK_ROW& row = rows[1];
  const int32_t count = queue->jobCount.load(std::memory_order_acquire);
  for (int32_t k = 0; k < count; ++k) {
    S_CE_JOB_RECORD& record = queue->records[k];
    const bool hit = contacts ? record.output.contacts.hasContacts != 0
                              : record.output.pair.result != 0;
    if (!hit) continue;
    S_CE_OBJECT* a = record.input.objectA;
    S_CE_OBJECT* b = record.input.objectB;
    // When Dispatch returns true the pair is finished and the row-1 entries do not hear it.
    if (events->activeCount > 0 && events->Dispatch(a, b, &record.output, allocator)) continue;
    for (int32_t e = 0; e < row.count; ++e) {
      const S_CE_CALLBACK_ENTRY& entry = row.entries[e];
      if (!CallbackApplies(entry, a->groupMask, b->groupMask)) continue;
      entry.functor->SetArgument(0, &record.input);
      entry.functor->SetArgument(1, &record.output);
      entry.functor->Invoke();
    }
  }
}

int32_t S_CE_WORLD::DeliverResults() {
  SpinLockGuard guard(&callbackLock);
  // Jobs run elsewhere must all have finished.
  for (;;) {
    // The guard lasts for one turn of the loop, so the lock is let go between checks and a thread
    // finishing a job can get it.
    SpinLockGuard queueGuard(&queues[0].lock);
    if (queues[0].executed == queues[0].jobCount.load(std::memory_order_acquire)) break;
  }
  // One begin and end pair encloses both queues, so the event table sees their results as a single
  // delivery.
  events->BeginDelivery();
  DeliverQueue(&queues[0], false);
  DeliverQueue(&queues[1], true);
  events->EndDelivery();
  return 1;
}

bool S_CE_WORLD::SetEventHandler(int32_t k, ICollisionEventHandler* handler, int32_t threshold,
                                 uint32_t flags) {
  if (k < 0 || k >= kCeEventSlots) return false;
  SpinLockGuard guard(&events->lock);
  S_CE_EVENT_SLOT& slot = events->slots[k];
  slot.handler = handler;
  slot.index = k;
  slot.threshold = threshold;
  slot.flags = flags;
  const uint32_t bit = 1u << k;
  // activeCount equals the number of bits set in activeMask, so it moves only when a slot changes
  // between empty and filled; swapping one handler for another leaves it alone. DeliverQueue skips
  // the event table while it is 0. The slot's subscriptions are kept in either case.
  if (handler != nullptr && (events->activeMask & bit) == 0) {
    events->activeMask |= bit;
    ++events->activeCount;
  } else if (handler == nullptr && (events->activeMask & bit) != 0) {
    events->activeMask &= ~bit;
    --events->activeCount;
  }
  return true;
}

bool S_CE_WORLD::SubscribeEventObject(int32_t k, S_CE_OBJECT* object) {
  if (k < 0 || k >= kCeEventSlots || object == nullptr) return false;
  SpinLockGuard guard(&events->lock);
  S_CE_EVENT_SLOT& slot = events->slots[k];
  for (int32_t s = 0; s < slot.subscribedCount; ++s) {
    // Refusing duplicates keeps it to one reference per object and slot.
    if (slot.subscribed[s] == object) return false;
  }
  if (slot.subscribedCount == slot.subscribedCapacity) {
    const int32_t capacity = slot.subscribedCapacity + kCePairStateGrowth;
    void* memory =
        allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_OBJECT*) * capacity), kCollisionTag);
    if (memory == nullptr) return false;
    if (slot.subscribed != nullptr) {
      std::memcpy(memory, slot.subscribed, sizeof(S_CE_OBJECT*) * slot.subscribedCount);
      allocator->Free(slot.subscribed);
    }
    // The old list is replaced only after the new block exists, so a failed allocation leaves the
    // subscriptions as they were.
    slot.subscribed = static_cast<S_CE_OBJECT**>(memory);
    slot.subscribedCapacity = capacity;
  }
  slot.subscribed[slot.subscribedCount++] = object;
  object->AddRef();
  SpinLockGuard objectGuard(&object->lock);
  // RemoveObject reads this mask to find the slots it must detach the object from.
  object->handlerMask |= 1u << k;
  object->eventMask |= 1u << k;
  return true;
}

}  // namespace hxgl
