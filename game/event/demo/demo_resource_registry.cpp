/*
 * Schedules, finds and releases the motions of a demo entry. Each tick compares the timed items
 * with the clock and collects the ids that fall due; the hand-over moves them to the lists the
 * load job takes, and the job fills list A and list B with motions. Finding a motion adds a
 * reference, and a queued release waits for a tick before the release pass can act on it. The job
 * shares this state, so the functions that tick, hand over, find, release or clear take the
 * registry's lock, while the helpers and DemoListBKey take none.
 */
#include "game/event/demo/demo_resource_registry.h"

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "pf/os/sync.h"

DemoResourceRegistry* gDemoResourceRegistry = nullptr;

namespace {

template <uint32_t N>
int32_t AddTimedList(const DemoTimedItem* (&lists)[N], const uint32_t* (&counts)[N], const DemoTimedItem* items,
                     const uint32_t* count) {
  if (items == nullptr || count == nullptr) return -1;
  for (uint32_t i = 0; i < N; ++i) {
    // Slots are filled from the front because a tick stops at the first null. Only the pointers
    // are stored, and the count is read again at each tick, so both must stay valid until
    // ClearDemoResourceRegistry drops them.
    if (lists[i] != nullptr || counts[i] != nullptr) continue;
    lists[i] = items;
    counts[i] = count;
    return static_cast<int32_t>(i);
  }
  return -1;
}

// The window includes its start but not its end: at clock 10 with step 1, times 10 and 10.5 are
// due and 11 waits for the next tick. Successive ticks thus do not take an item twice.
bool IsDue(float time, float clock, float step) { return time >= clock && time < clock + step; }

template <uint32_t N>
void MoveRing(DemoIdRing<N>* from, DemoIdRing<N>* to) {
  int32_t id;
  while (from->Pop(&id)) to->Push(id);
}

template <uint32_t N>
bool AppendAll(DemoIdList<N>* to, DemoIdList<N>* from) {
  for (uint32_t i = 0; i < from->count; ++i) to->Append(from->ids[i]);
  from->Clear();
  // True also when ids were already waiting in `to`: two ids kept by the last load pass and an
  // empty `from` still give true, so the caller learns that work is left.
  return to->count != 0;
}

hxgl::CMotionData2* FindWithReference(DemoMotionList* list, int32_t id) {
  auto* motion = static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(list, id));
  if (motion != nullptr) motion->AddRef();
  return motion;
}

// One reference less; the entry goes when the list's own is the last. A
// release nobody found first never takes the list's own reference: the
// entry's removal does that, once.
void ReleaseOne(DemoMotionList* list, int32_t id) {
  auto* motion = static_cast<hxgl::CMotionData2*>(FindCreatedRscEntry(list, id));
  if (motion == nullptr) return;
  // With a count of 3 the release leaves 2 and the entry stays; with 2 it leaves 1, the list's
  // own, and the entry is removed. A count of 1 skips Release and goes straight to the removal.
  if (motion->GetRefCount() > 1 && motion->Release() > 1) return;
  ReleaseRscEntryById(list, id);
}

void EmptyList(DemoMotionList* list) {
  ReleaseAllRscEntries(list);
  FreeRscEntryList(list);
}

}  // namespace

// ------------------------------------------------------ the motion list

void* DemoMotionList::CreateResource(void* data, uint32_t size, int32_t, int32_t, const ActRscReadKey*) {
  if (data == nullptr) return nullptr;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  return hxgl::CMotionData2::CreateFromStream(loadAllocator, &stream);
}

// --------------------------------------------------------- the registry

DemoResourceRegistry::~DemoResourceRegistry() { ClearDemoResourceRegistry(this); }

int32_t AddDemoTimedListA(DemoResourceRegistry* registry, const DemoTimedItem* items, const uint32_t* count) {
  if (registry == nullptr) return -1;
  pf::os::CScopedLock hold(registry->lock);
  return AddTimedList(registry->timedA, registry->timedCountA, items, count);
}

int32_t AddDemoTimedListB(DemoResourceRegistry* registry, const DemoTimedItem* items, const uint32_t* count) {
  if (registry == nullptr) return -1;
  pf::os::CScopedLock hold(registry->lock);
  return AddTimedList(registry->timedB, registry->timedCountB, items, count);
}

void TickDemoResources(DemoResourceRegistry* registry, float step) {
  if (registry == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  DemoResourceRegistry& r = *registry;
  // Past the end nothing moves, queued releases included. endTime is 0 after
  // PrepareDemoResourceRegistry, so ticks do nothing until it is set.
  if (r.clock >= r.endTime) return;
  for (uint32_t i = 0; i < kDemoListASlots && r.timedA[i] != nullptr; ++i) {
    const uint32_t n = r.timedCountA[i] != nullptr ? *r.timedCountA[i] : 0;
    for (uint32_t k = 0; k < n; ++k) {
      const DemoTimedItem& item = r.timedA[i][k];
      if (item.id >= 0 && IsDue(item.time, r.clock, step)) r.dueA.Append(item.id);
    }
  }
  MoveRing(&r.pendingReleaseA, &r.releaseA);
  if (r.listBEnabled != 0) {
    for (uint32_t i = 0; i < kDemoListBSlots && r.timedB[i] != nullptr; ++i) {
      const uint32_t n = r.timedCountB[i] != nullptr ? *r.timedCountB[i] : 0;
      for (uint32_t k = 0; k < n; ++k) {
        const DemoTimedItem& item = r.timedB[i][k];
        if (!IsDue(item.time, r.clock, step)) continue;
        // A missing id would take a slot of the 54 and kick the job for
        // nothing.
        if (item.id >= 0) r.dueB1.Append(item.id);
        if (item.secondId >= 0) r.dueB2.Append(item.secondId);
      }
    }
    MoveRing(&r.pendingReleaseB, &r.releaseB);
  }
  r.clock += step;
}

bool HandOverDemoResources(DemoResourceRegistry* registry) {
  if (registry == nullptr) return false;
  pf::os::CScopedLock hold(registry->lock);
  DemoResourceRegistry& r = *registry;
  bool handed = false;
  // A running pass has taken the handed ids and will put back those it could not load, so new ones
  // stay in the due list until it ends.
  if (r.passARunning == 0) handed = AppendAll(&r.handedA, &r.dueA);
  if (r.listBEnabled != 0 && r.passBRunning == 0) {
    // Both lists are looked at, whatever the first gave.
    const bool b1 = AppendAll(&r.handedB1, &r.dueB1);
    const bool b2 = AppendAll(&r.handedB2, &r.dueB2);
    handed = handed || b1 || b2;
  }
  return handed;
}

int32_t DemoListBKey(const DemoResourceRegistry* registry, int32_t group, int32_t number) {
  if (registry == nullptr || group < 0 || group >= static_cast<int32_t>(kDemoResourceGroups)) return -1;
  if (number < registry->groupFirst[group]) return -1;
  int32_t before = group;
  // Groups beyond the pack's last one add up only the pack's groups: with packGroups 3, group 4
  // starts at the same key as group 3.
  if (registry->packGroups != 0 && before >= static_cast<int32_t>(registry->packGroups)) {
    before = static_cast<int32_t>(registry->packGroups);
  }
  int32_t key = 0;
  for (int32_t g = 0; g < before; ++g) key += static_cast<int32_t>(registry->groupSizes[g]);
  // With sizes 10 and 20 and a first number of 5 for group 1, number 8 of group 1 gives 10 + 8 - 5
  // = 13.
  return key + number - registry->groupFirst[group];
}

hxgl::CMotionData2* FindDemoMotionA(DemoResourceRegistry* registry, int32_t id) {
  if (registry == nullptr || id < 0) return nullptr;
  pf::os::CScopedLock hold(registry->lock);
  return FindWithReference(&registry->listA, id);
}

hxgl::CMotionData2* FindDemoMotionB(DemoResourceRegistry* registry, int32_t number, int32_t group) {
  if (registry == nullptr) return nullptr;
  pf::os::CScopedLock hold(registry->lock);
  if (registry->listBEnabled == 0) return nullptr;
  // The arguments change places here: this function takes number before group, DemoListBKey group
  // before number. Both are int32_t, so a mix-up still compiles.
  const int32_t key = DemoListBKey(registry, group, number);
  return key < 0 ? nullptr : FindWithReference(&registry->listB, key);
}

void ReleaseDemoMotion(DemoResourceRegistry* registry, hxgl::CMotionData2* motion) {
  if (registry == nullptr || motion == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  if (motion->GetRefCount() > 1) motion->Release();
}

void QueueDemoMotionReleaseA(DemoResourceRegistry* registry, int32_t id) {
  if (registry == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  registry->pendingReleaseA.Push(id);
}

void QueueDemoMotionReleaseB(DemoResourceRegistry* registry, int32_t id) {
  if (registry == nullptr || id < 0) return;
  pf::os::CScopedLock hold(registry->lock);
  // An id packs group and number with a span of 211: 430 is group 2, number 8. The ring holds the
  // resulting list key, not the id, so the group tables must already be sized.
  const int32_t key = DemoListBKey(registry, id / kDemoGroupIdSpan, id % kDemoGroupIdSpan);
  if (key >= 0) registry->pendingReleaseB.Push(key);
}

// The load job runs this before its list passes, so room given up by dropped motions can serve the
// new ones.
void RunDemoReleasePass(DemoResourceRegistry* registry) {
  if (registry == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  int32_t id;
  while (registry->releaseA.Pop(&id)) ReleaseOne(&registry->listA, id);
  if (registry->listBEnabled == 0) return;
  while (registry->releaseB.Pop(&id)) ReleaseOne(&registry->listB, id);
}

void ClearDemoResourceRegistry(DemoResourceRegistry* registry) {
  if (registry == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  DemoResourceRegistry& r = *registry;
  EmptyList(&r.listA);
  EmptyList(&r.listB);
  r.dueA.Clear();
  r.handedA.Clear();
  r.dueB1.Clear();
  r.dueB2.Clear();
  r.handedB1.Clear();
  r.handedB2.Clear();
  r.pendingReleaseA.Reset();
  r.releaseA.Reset();
  r.pendingReleaseB.Reset();
  r.releaseB.Reset();
  for (uint32_t i = 0; i < kDemoListASlots; ++i) {
    r.timedA[i] = nullptr;
    r.timedCountA[i] = nullptr;
  }
  for (uint32_t i = 0; i < kDemoListBSlots; ++i) {
    r.timedB[i] = nullptr;
    r.timedCountB[i] = nullptr;
  }
  r.packA.Release();
  r.packB.Release();
  // The motions are gone, so the block they lived in may go too.
  if (r.motionBlockOwner != nullptr) {
    CloseSpecialMotionBlock(r.motionBlockOwner);
    r.loadAllocator = nullptr;
  }
  r.motionBlockOwner = nullptr;
  r.listA.loadAllocator = nullptr;
  r.listB.loadAllocator = nullptr;
  r.owner = nullptr;
  // The clock, group tables, pass bytes and listBEnabled keep their values here;
  // PrepareDemoResourceRegistry resets them.
  r.loaded = 0;
}

// -------------------------------------------------- the global registry

DemoResourceRegistry* CreateDemoResourceRegistry(hxgl::IMemoryAllocator* allocator) {
  if (gDemoResourceRegistry == nullptr) gDemoResourceRegistry = NewOnProgramHeap<DemoResourceRegistry>();
  if (gDemoResourceRegistry != nullptr) gDemoResourceRegistry->allocator = allocator;
  return gDemoResourceRegistry;
}

void FreeDemoResourceRegistry() {
  DeleteOnProgramHeap(gDemoResourceRegistry);
  gDemoResourceRegistry = nullptr;
}

void PrepareDemoResourceRegistry(DemoResourceRegistry* registry, hxgl::IMemoryAllocator* allocator) {
  if (registry == nullptr) return;
  pf::os::CScopedLock hold(registry->lock);
  DemoResourceRegistry& r = *registry;
  r.allocator = allocator;
  r.owner = nullptr;
  for (uint32_t g = 0; g < kDemoResourceGroups; ++g) {
    r.groupSizes[g] = 0;
    r.groupFirst[g] = 0;
  }
  r.groupCount = 0;
  r.packGroups = 0;
  r.clock = 0.0f;
  r.endTime = 0.0f;
  r.passARunning = 0;
  r.passBRunning = 0;
  r.loaded = 0;
  // List B counts as usable until the load job has tried pack B, so the preload ticks that run
  // before that collect its ids too.
  r.listBEnabled = 1;
}
