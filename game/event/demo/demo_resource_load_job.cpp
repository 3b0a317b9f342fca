#include "game/event/demo/demo_resource_load_job.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/data/archive/back_readers.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/message_text_store.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_file.h"
#include "pf/os/sync.h"

DemoCastBody gDemoCastBodies[9];

namespace {

constexpr uint32_t kReadAlignment = 16;
// The character-resource loader finishes its pass within frames; the wait
// gives up long after that, or at once when the readers are being stopped.
constexpr uint32_t kLoaderIdleTries = 200000;

void* AllocRead(DemoResourceRegistry* r, uint32_t size) {
  if (r->allocator != nullptr) return r->allocator->AllocAligned(size, kReadAlignment, kDemoAllocTag);
  return GetProgramHeap().heap.AllocAligned(size, kReadAlignment);
}

void FreeRead(DemoResourceRegistry* r, void* buffer) {
  if (buffer == nullptr) return;
  if (r->allocator != nullptr) {
    r->allocator->Free(buffer);
  } else {
    GetProgramHeap().heap.Free(buffer);
  }
}

// Sub-file n of a pack read whole into a read buffer; null when it has no
// bytes or the read fails.
void* ReadPackSubFile(DemoResourceRegistry* r, LinkDataContainer* pack, uint32_t n, uint32_t* size) {
  *size = pack->GetSubFileSize(n);
  if (*size == 0) return nullptr;
  void* buffer = AllocRead(r, *size);
  if (buffer == nullptr) return nullptr;
  if (pack->ReadSubFile(n, buffer, *size) == nullptr) {
    FreeRead(r, buffer);
    return nullptr;
  }
  return buffer;
}

bool HasRoom(DemoResourceRegistry* r, uint32_t size) {
  return r->loadAllocator != nullptr && r->loadAllocator->GetMaxFreeBlockSize() >= size;
}

// Makes the motion of `key` from `size` bytes at `data` in `list`, under
// the registry's lock; an entry whose motion cannot be made is dropped.
void AddMotion(DemoResourceRegistry* r, DemoMotionList* list, int32_t key, void* data, uint32_t size) {
  pf::os::CScopedLock hold(r->lock);
  list->loadAllocator = r->loadAllocator;
  if (!AddRscEntry(list, size, data, key)) return;
  RequestRscEntryLoads(list);
  if (FindCreatedRscEntry(list, key) == nullptr) ReleaseRscEntryById(list, key);
}

bool IsLoaded(DemoResourceRegistry* r, DemoMotionList* list, int32_t key) {
  pf::os::CScopedLock hold(r->lock);
  return FindCreatedRscEntry(list, key) != nullptr;
}

// The handed-over ids of `handed` taken for a pass: the pass byte raised so
// the scene step hands nothing more over until the pass gives back what it
// kept.
template <uint32_t N>
bool BeginPass(DemoResourceRegistry* r, uint8_t* running, DemoIdList<N>* handed, DemoIdList<N>* taken) {
  pf::os::CScopedLock hold(r->lock);
  if (*running != 0) return false;
  *running = 1;
  *taken = *handed;
  handed->Clear();
  return true;
}

template <uint32_t N>
void EndPass(DemoResourceRegistry* r, uint8_t* running, DemoIdList<N>* handed, const DemoIdList<N>& kept) {
  pf::os::CScopedLock hold(r->lock);
  for (uint32_t i = 0; i < kept.count; ++i) handed->Append(kept.ids[i]);
  *running = 0;
}

// One id of list A; false when the pass must end.
bool LoadOneA(DemoResourceRegistry* r, int32_t id, DemoIdList<kDemoListASlots>* retry) {
  if (id < 0 || IsLoaded(r, &r->listA, id)) return true;
  uint32_t size = 0;
  void* buffer = ReadPackSubFile(r, &r->packA, static_cast<uint32_t>(id), &size);
  if (buffer == nullptr) return size == 0;  // an id without bytes is dropped
  if (HasRoom(r, size)) {
    AddMotion(r, &r->listA, id, buffer, size);
  } else {
    retry->Append(id);
  }
  FreeRead(r, buffer);
  return true;
}

// The group container's sub-file in pack B for group g.
uint32_t GroupContainerIndex(const DemoResourceRegistry* r, int32_t g) {
  const int32_t f = r->groupFirst[g];
  const int32_t groups = static_cast<int32_t>(r->packGroups);
  if (g < groups) return static_cast<uint32_t>(g * kDemoGroupIdSpan + f);
  return static_cast<uint32_t>(groups * kDemoGroupIdSpan + f - kDemoGroupIdSpan);
}

// One id of list B; false when the pass must end.
bool LoadOneB(DemoResourceRegistry* r, int32_t id, DemoIdList<kDemoListBSlots>* retry) {
  if (id < 0 || r->packGroups == 0) return true;
  const int32_t g = id / kDemoGroupIdSpan;
  const int32_t n = id % kDemoGroupIdSpan;
  if (g >= static_cast<int32_t>(r->groupCount) || g >= static_cast<int32_t>(kDemoResourceGroups)) return true;
  const int32_t key = DemoListBKey(r, g, n);
  if (key < 0 || IsLoaded(r, &r->listB, key)) return true;
  uint32_t size = 0;
  void* group = ReadPackSubFile(r, &r->packB, GroupContainerIndex(r, g), &size);
  if (group == nullptr) return size == 0;
  const uint32_t item = static_cast<uint32_t>(n - r->groupFirst[g]);
  // An item the container does not hold never loads: it is dropped
  // rather than ending every later pass at the same id.
  uint32_t bytes = 0;
  void* data = FindDemoGroupMotion(group, size, item, &bytes);
  if (data == nullptr) {
    // Nothing to make of it.
  } else if (HasRoom(r, bytes)) {
    AddMotion(r, &r->listB, key, data, bytes);
  } else {
    retry->Append(id);
  }
  FreeRead(r, group);
  return true;
}

template <uint32_t N, typename LoadOne>
void RunListPass(DemoResourceRegistry* r, uint8_t* running, DemoIdList<N>* handed, LoadOne loadOne) {
  DemoIdList<N> taken;
  if (!BeginPass(r, running, handed, &taken)) return;
  DemoIdList<N> retry;
  uint32_t i = 0;
  while (i < taken.count && loadOne(r, taken.ids[i], &retry)) ++i;
  DemoIdList<N> kept;
  for (uint32_t k = i; k < taken.count; ++k) kept.Append(taken.ids[k]);
  for (uint32_t k = 0; k < retry.count; ++k) kept.Append(retry.ids[k]);
  EndPass(r, running, handed, kept);
}

// Sizes the groups of list B from pack B; false disables list B.
bool SizeDemoGroups(DemoResourceRegistry* r) {
  const uint32_t count = r->packB.GetSubFileCount();
  r->packGroups = count / static_cast<uint32_t>(kDemoGroupIdSpan);
  if (r->packGroups == 0) return false;
  // The group tables hold nine cast slots; a tenth has nowhere to go.
  if (r->groupCount > kDemoResourceGroups) return false;
  uint32_t total = 0;
  for (uint32_t i = 0; i < r->groupCount; ++i) {
    // Demo 19 plays only its second cast member.
    if (DemoRequestedDemoId == 19 && i != 1) continue;
    const int32_t officer = GetDemoCastOfficer(static_cast<int32_t>(i));
    const DemoCastBody body = gDemoCastBodies[i];
    if (officer < 0 || officer > kLastOfficerId || body.model < 0) return false;
    r->groupFirst[i] = DemoGroupFirstNumber(body.model, body.costume, r->groupFirst[i]);
    // An edit body without a costume would name a group before the pack.
    if (r->groupFirst[i] < 0 || r->groupFirst[i] >= kDemoGroupIdSpan) return false;
    const uint32_t slot = std::min(i, r->packGroups - 1) * static_cast<uint32_t>(kDemoGroupIdSpan) +
                          static_cast<uint32_t>(r->groupFirst[i]);
    uint32_t size = 0;
    void* container = ReadPackSubFile(r, &r->packB, slot, &size);
    if (container == nullptr) return false;
    r->groupSizes[i] = CountDemoGroupMotions(container, size);
    FreeRead(r, container);
    if (r->groupSizes[i] == 0) return false;
    total += r->groupSizes[i];
  }
  pf::os::CScopedLock hold(r->lock);
  ReleaseAllRscEntries(&r->listB);
  FreeRscEntryList(&r->listB);
  InitRscEntryList(&r->listB, std::min<uint32_t>(total, 0xFFFFu));
  return true;
}

void WaitForCharaRscLoader() {
  for (uint32_t i = 0; i < kLoaderIdleTries && !IsBackReadStopPending(); ++i) {
    if (IsCharaRscLoaderIdle()) return;
    std::this_thread::yield();
  }
}

}  // namespace

// ------------------------------------------------ the job and completion

void DemoResourceLoadJob() {
  DemoResourceRegistry* registry = gDemoResourceRegistry;
  if (registry == nullptr) return;
  if (DemoResourcesRequested.load() == 4) {
    LoadDemoEntryResources(registry);
    return;
  }
  RunDemoReleasePass(registry);
  LoadDemoLists(registry);
  DemoResourcesWanted.store(0);
}

void DemoResourceLoadDone(uint32_t code, uint32_t) {
  if (code != kBackReadDone) return;
  DemoResourcesRequested.store(6);
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  if (ActorRscSet* set = GetActorRscSet()) (void)IsActorRscSetLoaded(set);
  CancelBackRead(0, DemoResourceLoadJob);
}

bool KickDemoEntryLoad(DemoSceneEntry* entry) {
  if (entry == nullptr) return false;
  // A job the reader still holds is left in its slot, a finished run not
  // yet reported included.
  const bool held = HasBackReadRequest(0, DemoResourceLoadJob);
  if (!TakeDemoEntryLoadRequest(entry) || held) return held;
  return RequestBackRead(0, DemoResourceLoadJob, DemoResourceLoadDone, kDemoResourceLoadPriority);
}

// ---------------------------------------------------------- the passes

bool LoadDemoEntryResources(DemoResourceRegistry* registry) {
  const int32_t demoId = DemoRequestedDemoId;
  if (registry == nullptr || demoId < 0 || demoId > kLastDemoSceneFileId) return false;
  DemoResourceRegistry& r = *registry;
  {
    pf::os::CScopedLock hold(registry->lock);
    r.releaseA.Reset();
    r.pendingReleaseA.Reset();
    r.releaseB.Reset();
    r.pendingReleaseB.Reset();
    r.clock = 0.0f;
  }
  // Everything timed within the preload span is loaded now.
  const float step = static_cast<float>(std::max<int32_t>(GetCurrentTicksPerFrame(), 1));
  const float span = std::min(r.preloadSpan, kDemoPreloadSpanLimit);
  while (r.clock < span && r.clock < r.endTime) TickDemoResources(registry, step);
  HandOverDemoResources(registry);

  r.packA.Release();
  if (!r.packA.LoadOffsetTable(kDemoPackAFileBaseId + demoId, r.allocator)) return false;
  {
    pf::os::CScopedLock hold(registry->lock);
    ReleaseAllRscEntries(&r.listA);
    FreeRscEntryList(&r.listA);
    InitRscEntryList(&r.listA, std::min<uint32_t>(r.packA.GetSubFileCount(), 0xFFFFu));
  }
  r.packB.Release();
  r.groupCount = GetDemoCurEntryActorResourceCount();
  bool listB = r.packB.LoadOffsetTable(kDemoPackBFileBaseId + demoId, r.allocator);
  if (listB && r.groupCount != 0) listB = SizeDemoGroups(registry);
  {
    pf::os::CScopedLock hold(registry->lock);
    r.listBEnabled = listB ? 1 : 0;
  }

  WaitForCharaRscLoader();
  ActorRscSet* set = GetActorRscSet();
  if (set != nullptr && r.motionBlockOwner == nullptr) {
    // The scene thread compacts the motion pools while the loader idles,
    // without a lock: the block is taken only between its compaction steps,
    // and once open it keeps them off the pool.
    CharaRscSyncLoadScope busy(GetCharaRscLoader());
    if (hxgl::IMemoryAllocator* block = OpenSpecialMotionBlock(&set->motions)) {
      r.motionBlockOwner = &set->motions;
      r.loadAllocator = block;
    }
  }
  LoadDemoListA(registry);
  if (listB) LoadDemoListB(registry);
  r.loaded = 1;
  return true;
}

void LoadDemoLists(DemoResourceRegistry* registry) {
  if (registry == nullptr) return;
  LoadDemoListA(registry);
  if (registry->listBEnabled != 0) LoadDemoListB(registry);
}

void LoadDemoListA(DemoResourceRegistry* registry) {
  if (registry == nullptr) return;
  RunListPass(registry, &registry->passARunning, &registry->handedA, LoadOneA);
}

void LoadDemoListB(DemoResourceRegistry* registry) {
  if (registry == nullptr) return;
  RunListPass(registry, &registry->passBRunning, &registry->handedB1, LoadOneB);
  RunListPass(registry, &registry->passBRunning, &registry->handedB2, LoadOneB);
}

// ---------------------------------------------------- group containers

uint32_t CountDemoGroupMotions(void* group, uint32_t size) {
  LinkDataContainer motions;
  return motions.Attach(0, group, size) ? motions.GetSubFileCount() : 0;
}

void* FindDemoGroupMotion(void* group, uint32_t size, uint32_t item, uint32_t* bytes) {
  *bytes = 0;
  LinkDataContainer motions;
  if (!motions.Attach(0, group, size)) return nullptr;
  void* data = motions.GetSubFile(item);
  *bytes = data != nullptr ? motions.GetSubFileSize(item) : 0;
  return *bytes != 0 ? data : nullptr;
}

// ---------------------------------------------------- group numbering

int32_t DemoGroupFirstNumber(int32_t model, int32_t costume, int32_t previous) {
  if (model >= 0 && model <= 82) return model;
  if (model >= 100 && model <= 107) return model - 17;
  if (model >= 149 && model <= 188) return model + 40 * costume - 58;
  if (model >= 189 && model <= 228) return GetKeyCodeTable(model) + 40 * costume + 91;
  return previous;
}
