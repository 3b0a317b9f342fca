#include "game/actor/core/actor_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/physics/ik/ik_worker.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_list.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

// Sections: globals, the manager's blocks, construction, life cycle, lists
// and queues, handles and deletion.

// ------------------------------------------------------------------- globals

namespace {

std::atomic<ActorManager*> g_manager{nullptr};

void ResetTraceRecords(ActorManager* manager) {
  for (auto& group : manager->traceRecords) {
    for (TraceRecord& record : group) record = TraceRecord{{0, 0, 0, 0, -1, 0}};
  }
  memset(manager->traceWritten, 0, sizeof manager->traceWritten);
  manager->passRunning = 0;
}

void ResetSpawnQueues(ActorManager* manager) {
  for (SpawnRequest& request : manager->spawnQueue) InitActorRequestRecord(&request, -1, -1);
  for (ObjectSpawnRequest& request : manager->objectSpawnQueue) InitObjectSpawnRequest(&request);
  manager->spawnCount = 0;
  manager->objectSpawnCount = 0;
}

void ResetPassHeaders(ActorManager* manager) {
  for (PassBucketHeader& header : manager->passHeaders) header = PassBucketHeader{0, -1};
}

void ReleaseLock(hxgl::CDX9CriticalSection** lock) { ReleaseAndClear(lock); }

// ------------------------------------------------------- the manager's blocks

void ReleaseAddedStatePool(ActorManager* manager) {
  ReleaseLock(&manager->addedStateLock);
  ReleaseActorPool(&manager->addedStatePool);
}

// Frees what the manager itself holds on the heap: pool and ring buffers and
// the lock, and zeroes every list of its own.
void ResetOwnFields(ActorManager* manager) {
  ReleaseLock(&manager->lock);
  ResetPassHeaders(manager);
  manager->blowCounter = 0;
  ResetActorWatchList(&manager->watchList);
  ResetActorMarkDrops(&manager->markDrops);
  ResetActorEventLists(&manager->events);
  ResetActorRopePool(&manager->ropes);
  ResetAdjustDeltaSlots(&manager->deltaSlots);
  ResetActorBucketLists(&manager->bucketLists);
  memset(manager->generations, 0, sizeof manager->generations);
  ResetSpawnQueues(manager);
  ResetActorLinkTable(&manager->links);
  manager->unitListFreeze = 0;
  for (ActorIndexRing& ring : manager->indexRings) ReleaseActorIndexRing(&ring);
  for (ActorPool& pool : manager->pools) ReleaseActorPool(&pool);
  memset(manager->actors, 0, sizeof manager->actors);
  memset(manager->registered, 0, sizeof manager->registered);
  memset(manager->category0, 0, sizeof manager->category0);
  memset(manager->category1, 0, sizeof manager->category1);
  memset(manager->category2, 0, sizeof manager->category2);
  memset(manager->category3, 0, sizeof manager->category3);
  memset(manager->deferredDeletions, 0, sizeof manager->deferredDeletions);
  memset(manager->unitActors, 0, sizeof manager->unitActors);
  for (int32_t i = 0; i < kActorSlotCount; ++i) ClearShotTableEntries(manager, i);
  ResetTraceRecords(manager);
}

void ResetManager(ActorManager* manager) {
  ResetActorFrameBlock(manager);
  memset(manager->actionSequences, 0, sizeof manager->actionSequences);
  ResetUnitGroupBlock(&manager->unitGroups);
  ResetPlayerLinkRecords(&manager->playerLinks);
  ResetTimedEffects(&manager->timedEffects);
  ReleaseAddedStatePool(manager);
  ResetActorContactLists(&manager->contacts);
  ClearActorOperationPool(&manager->operations);
  ResetPairRegistry(&manager->pairs);
  // The command buffer and the display lists outlive a reset: the scene
  // that made them gives them back, and a manager reset between battles
  // still draws with them.
  ResetActorDrawSet(&manager->drawSet);
  ResetActorWorkMemory(manager);
  // The pool's trees keep their matrices in the work area's arena.
  TearDownFbIkPool(&manager->fbIkPool);
  TearDownFbIkWorkArea(&manager->fbIk);
  RtRigRelease(&manager->frame.rig);
  ResetOwnFields(manager);
}

// The four sequence objects, built by the action library in the manager's
// own storage. A class larger than that storage gets none: the list stays
// empty and no sequence runs.
void BuildActionSequences(ActorManager* manager) {
  const ActorServices& services = GetActorServices();
  const uint32_t size = services.actionSequenceSize();
  if (size == 0 || size > kActSeqStorageBytes) return;
  for (int32_t slot = 0; slot < kActSeqCount; ++slot) {
    manager->actionSequenceObjects[slot] = services.constructActionSequence(slot, manager->actionSequenceStorage[slot]);
  }
}

// In place, newest first; the storage is the manager's, nothing is freed.
void DestroyActionSequences(ActorManager* manager) {
  memset(manager->actionSequences, 0, sizeof manager->actionSequences);
  for (int32_t slot = kActSeqCount - 1; slot >= 0; --slot) {
    CActActSeqBase*& sequence = manager->actionSequenceObjects[slot];
    if (sequence != nullptr) sequence->~CActActSeqBase();
    sequence = nullptr;
  }
}

}  // namespace

ActorSystemGlobals& GetActorSystemGlobals() {
  static ActorSystemGlobals globals;
  return globals;
}

float ActorFrameStep() {
  return static_cast<float>(GetCurrentTicksPerFrame()) * GetActorSystemGlobals().stepFactor;
}

void SetActorFlags(uint32_t bits) { GetActorSystemGlobals().requestedFlags.fetch_or(bits); }

void ClearActorFlags(uint32_t bits) { GetActorSystemGlobals().requestedFlags.fetch_and(~bits); }

bool TestActorFlags(uint32_t bits) { return (GetActorSystemGlobals().frameFlags.load() & bits) != 0; }

void SetActorFrameLatch() { GetActorSystemGlobals().latch = 1; }

void ResetActorFrameGlobals() {
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  globals.stepFactor = 1.0f;
  globals.previousStepFactor = 1.0f;
  globals.requestedStepFactor = 1.0f;
  globals.frameCounter = 0;
  globals.clock = 0.0f;
  globals.requestedFlags = 0;
  globals.frameFlags = 0;
  globals.viewActive[0] = 0;
  globals.viewActive[1] = 0;
  globals.modeFourRequest = 0;
  globals.latch = 0;
}

ActorManager* GetActorManager() { return g_manager.load(std::memory_order_acquire); }

uint64_t GetSharedFrameCounter() { return GetActorServices().sharedFrameCounter(); }

CActDataBase** ActorManager::CategoryList(int32_t category) {
  switch (category) {
    case 0: return category0;
    case 1: return category1;
    case 2: return category2;
    case 3: return category3;
    default: return nullptr;
  }
}

// -------------------------------------------------------------- construction

ActorManager::ActorManager()
    : pools{}, poolBlockSizes{}, actors{}, registered{}, category0{}, category1{}, category2{},
      category3{}, deferredDeletions{}, unitActors{}, indexRings{}, holdFlags{}, generations{},
      unitListFreeze(0), spawnQueue{}, spawnCount(0), objectSpawnQueue{}, objectSpawnCount(0),
      stageIds{}, stageIdTimers{}, passBuckets{}, passHeaders{}, lock(nullptr), blowCounter(0),
      traceRecords{}, traceWritten{}, passRunning(0), pairs{}, contacts{}, addedStatePool{},
      addedStateBlockSize(0), addedStateLock(nullptr), timedEffects{}, playerLinks{}, unitGroups{},
      actionSequences{}, actionSequenceStorage{}, actionSequenceObjects{}, frame{}, exclusionRows{}, shotOwners{},
      ownedShots{}, bucketLists{} {
  const ActorServices& services = GetActorServices();
  for (int32_t kind = 0; kind < kActorKindCount; ++kind) {
    uint32_t& size = poolBlockSizes[PoolForKind(kind)];
    const uint32_t kindSize = services.kindSize(kind);
    if (kindSize > size) size = kindSize;
  }
  for (uint32_t& size : poolBlockSizes) size = size > 0xFFFFFFF0u ? 0 : (size + 15u) & ~15u;
  ResetSpawnQueues(this);
  for (int32_t i = 0; i < kStageIdCount; ++i) stageIds[i] = kStageIdEmpty;
  for (int16_t& owner : shotOwners) owner = -1;
  ResetPassHeaders(this);
  ResetTraceRecords(this);
  ClearPairRequests(&pairs);
  ResetActorContactLists(&contacts);
  ClearActorOperationPool(&operations);
  for (int32_t i = 0; i < kTimedEffectCount; ++i) {
    ResetTimedAreaEffect(&timedEffects.areas[i]);
    ResetEffectEmitter(&timedEffects.emitters[i]);
  }
  ResetPlayerLinkRecords(&playerLinks);
  ResetActorMarkDrops(&markDrops);
  SetUpUnitGroupBlock(&unitGroups);
  ResetActorFrameBlock(this);
  ConstructActorWorkMemory(&workMemory);
  addedStateBlockSize = services.addedStateSize();
  BuildActionSequences(this);
}

ActorManager::~ActorManager() {
  DestroyActionSequences(this);
  // A manager destroyed without a reset still gives back what it holds.
  StopActorWorkBuffers(this);
  ResetActorWorkMemory(this);
  ResetActorDrawSet(&drawSet);
  ReleaseActorViewBuffers(&drawSet);
  TearDownFbIkPool(&fbIkPool);
  TearDownFbIkWorkArea(&fbIk);
  RtRigRelease(&frame.rig);
  ReleaseAddedStatePool(this);
  ReleaseActorPool(&pairs.pairPool);
  ReleaseLock(&lock);
  for (ActorIndexRing& ring : indexRings) ReleaseActorIndexRing(&ring);
  for (ActorPool& pool : pools) ReleaseActorPool(&pool);
}

// ---------------------------------------------------------------- life cycle

ActorManager* CreateActorManager() {
  CBlockHeap& heap = GetProgramHeap().heap;
  ActorManager* manager = nullptr;
  if (heap.GetFreeBytes() >= sizeof(ActorManager)) manager = NewOnProgramHeap<ActorManager>();
  g_manager.store(manager, std::memory_order_release);
  return manager;
}

bool SetUpActorManager(ActorManager* manager) {
  bool complete = SetUpActorPools(manager);
  complete &= SetUpActorWorkMemory(manager);

  ActorPairRegistry& pairs = manager->pairs;
  pairs.largestPairSize = GetActorServices().largestPairSize();
  if (pairs.pairPool.buffer == nullptr && pairs.largestPairSize != 0) {
    complete &= BuildActorPool(&pairs.pairPool, kPairCapacity, pairs.largestPairSize);
  }
  // A rig worker that cannot start leaves the poses as animated; the
  // actors run without it.
  ApplyRtRig(&manager->frame.rig, GetActorServices().rtRigProgram);
  if (manager->addedStatePool.buffer == nullptr && manager->addedStateBlockSize != 0) {
    complete &= BuildActorPool(&manager->addedStatePool, kAddedStateBlocks, manager->addedStateBlockSize);
    EnsureLock(&manager->addedStateLock);
  }
  SetUpUnitGroupBlock(&manager->unitGroups);
  // The IK arenas come last: a heap too small for them leaves them empty
  // (no IK poses) without costing the pools the actors cannot do without.
  // The pool's trees keep their matrices in the work area's arena: they go
  // before the area is rebuilt.
  TearDownFbIkPool(&manager->fbIkPool);
  SetUpFbIkWorkArea(&manager->fbIk);
  SetUpFbIkPool(&manager->fbIkPool, &manager->fbIk, nullptr);
  // The actors' IK trees solve on workers at the lowest priority.
  hxgl::SetIkWorkerPriority(-2);
  LoadActorShaderPack(&manager->drawSet, GetActorServices().isFloat16TargetSupported());
  SetUpActorDrawSet(&manager->drawSet);
  CreateActorCommandBuffer(&manager->drawSet);
  return complete;
}

void BeginActorFrame() {
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  globals.stepFactor = globals.requestedStepFactor;
  globals.requestedStepFactor = 1.0f;
  globals.frameFlags = globals.requestedFlags.load();
  globals.viewActive[0] = 1;
  globals.viewActive[1] = GetActorServices().secondViewShown() ? 1 : 0;
}

void SelectActorMode() {
  const ActorServices& services = GetActorServices();
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  // Bit 0x1 stays unless the scene is one of the kinds 0x2, 0x4 and 0x8.
  uint32_t word = 0x1;
  if (TestGameModeFlags(0, 0x100)) word |= 0x1000;
  if (TestGameModeFlags(0x800000, 0)) word |= 0x20;
  if (TestGameModeFlags(0x1000, 0)) {
    word = (word & ~0x1u) | 0x2;
  } else if (TestGameModeFlags(0x2000000, 0)) {
    word |= 0x10;
  } else if (TestGameModeFlags(0x2, 0)) {
    word |= 0x40;
  } else if (services.isCurrentFrameFlag(32) || globals.modeFourRequest != 0) {
    word = (word & ~0x1u) | 0x4;
  } else if (services.isCurrentFrameFlag(64)) {
    word = (word & ~0x1u) | 0x8;
  }
  globals.frameCounter = 0;
  globals.clock = 0.0f;
  globals.requestedFlags = word;
  globals.viewActive[0] = 0;
  globals.viewActive[1] = 0;
  globals.modeFourRequest = 0;
  BeginActorFrame();
}

int32_t ResetActorSystem() {
  const ActorServices& services = GetActorServices();
  ActorManager* manager = GetActorManager();
  if (manager != nullptr) {
    // The scene release may call this alone: actors still registered are
    // shut down and their blocks returned before the pools go, so nothing
    // they hold leaks and no table keeps a pointer into a freed pool.
    ClearAllPairs(&manager->pairs);
    DestroyAllActors(manager);
    memset(manager->deferredDeletions, 0, sizeof manager->deferredDeletions);
  }
  services.stopCharaRscLoader();
  services.resetActorRscSet();
  if (manager != nullptr) ResetManager(manager);
  ResetActorFrameGlobals();
  return 0;
}

void FlushActorSystem() {
  const ActorServices& services = GetActorServices();
  ActorManager* manager = GetActorManager();
  if (manager != nullptr) {
    ClearAllPairs(&manager->pairs);
    StopActorRscRelease(&manager->releaseQueue);
    manager->workMemory.active = 0;
    ProcessDeferredDeletions(manager);
    DestroyAllActors(manager);
  }
  services.releaseCharaRscForFlush();
}

void DestroyActorSystem() {
  GetActorServices().destroyCharaRscLoader();
  ActorManager* manager = GetActorManager();
  if (manager != nullptr) {
    // Actors still in the table are shut down first, as the reset does.
    ClearAllPairs(&manager->pairs);
    DestroyAllActors(manager);
  }
  g_manager.store(nullptr, std::memory_order_release);
  DeleteOnProgramHeap(manager);
}

// ---------------------------------------------------------- lists and queues

void RegisterActor(ActorManager* manager, int32_t category, CActDataBase* actor) {
  AddToNullTerminatedList(manager->registered, kActorSlotCount, actor);
  if (CActDataBase** list = manager->CategoryList(category)) {
    // A full category list drops the actor; it stays registered.
    AddToNullTerminatedList(list, kCategoryListLimits[category], actor);
  }
}

void UnregisterActor(int32_t category, CActDataBase* actor, ActorManager* manager) {
  if (CActDataBase** list = manager->CategoryList(category)) {
    RemoveFromNullTerminatedList(list, kCategoryListLimits[category], actor);
  }
  RemoveFromNullTerminatedList(manager->registered, kActorSlotCount, actor);
}

void ProcessDeferredDeletions(ActorManager* manager) {
  // The release of a slot takes its actor out of this table (so an actor
  // released another way since it was queued is never released twice);
  // the walk therefore always looks at the first entry.
  while (CActDataBase* actor = manager->deferredDeletions[0]) {
    CActModuleStatusBase* status = actor->GetStatus();
    const int32_t kind = status->kind;
    const int32_t index = status->index;
    const int32_t category = status->category;
    if (index >= 0 && index <= kLastActorIndex && manager->actors[index] == actor) {
      ShutdownActorModules(actor);
      ReleaseActorSlot(category, manager, actor, kind, index);
    }
    RemoveFromNullTerminatedList(manager->deferredDeletions, kActorSlotCount, actor);
  }
  memset(manager->deferredDeletions, 0, sizeof manager->deferredDeletions);
}

void DestroyActorNow(CActDataBase* actor, ActorManager* manager) {
  CActModuleStatusBase* status = actor->GetStatus();
  const int32_t kind = status->kind;
  const int32_t index = status->index;
  const int32_t category = status->category;
  ShutdownActorModules(actor);
  ReleaseActorSlot(category, manager, actor, kind, index);
}

void DestroyAllActors(ActorManager* manager) {
  while (CActDataBase* actor = manager->registered[0]) {
    const int32_t index = actor->GetStatus()->index;
    if (manager->unitListFreeze == 0 && index >= 0 && index < kUnitActorLimit) {
      RemoveFromNullTerminatedList(manager->unitActors, kUnitListLimit, actor);
    }
    DestroyActorNow(actor, manager);
    // The release takes the actor out of the registered list; make sure of
    // it, so the walk always ends.
    RemoveFromNullTerminatedList(manager->registered, kActorSlotCount, actor);
  }
  const ActorServices& services = GetActorServices();
  for (int32_t i = 0; i < kStageIdCount; ++i) {
    if (manager->stageIds[i] == kStageIdEmpty) continue;
    services.releaseStageEnvId(manager->stageIds[i]);
    manager->stageIds[i] = kStageIdEmpty;
    manager->stageIdTimers[i] = 0.0f;
  }
}

void RemoveFromUnitList(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || manager->unitListFreeze != 0) return;
  const int32_t index = actor->GetStatus()->index;
  if (index < 0 || index >= kUnitActorLimit) return;
  RemoveFromNullTerminatedList(manager->unitActors, kUnitListLimit, actor);
}

void SetUnitActorHoldFlags(ActorManager* manager, uint16_t bits) {
  for (int32_t i = 0; i < kUnitActorLimit; ++i) {
    if (manager->actors[i] != nullptr) manager->holdFlags[i] |= bits;
  }
}

void ClearSpawnQueues(ActorManager* manager) { ResetSpawnQueues(manager); }

void ClearAllActors() {
  ActorManager* manager = GetActorManager();
  if (manager != nullptr) {
    ClearAllPairs(&manager->pairs);
    ProcessDeferredDeletions(manager);
    DestroyAllActors(manager);
    ClearSpawnQueues(manager);
    ResetActorLinkTable(&manager->links);
    ClearPairRequests(&manager->pairs);
  }
  GetActorServices().unbindCharaRscHolders();
}

void AppendSpawnRequest(ActorManager* manager, const SpawnRequest& request) {
  if (manager->spawnCount < 0 || manager->spawnCount >= kSpawnQueueCapacity) return;
  manager->spawnQueue[manager->spawnCount++] = request;
}

void AppendObjectSpawnRequest(ActorManager* manager, const ObjectSpawnRequest& request) {
  if (manager->objectSpawnCount < 0 || manager->objectSpawnCount >= kObjectSpawnQueueCapacity) return;
  manager->objectSpawnQueue[manager->objectSpawnCount++] = request;
}

void StoreStageId(ActorManager* manager, int32_t id) {
  // Defeated objects of every pass bucket store their effects at the same
  // time: finding the free slot and taking it is one step under the lock.
  EnterLockOrGlobal(manager->lock);
  for (int32_t i = 0; i < kStageIdCount; ++i) {
    if (manager->stageIds[i] != kStageIdEmpty) continue;
    manager->stageIds[i] = id;
    manager->stageIdTimers[i] = 120.0f;
    break;
  }
  LeaveLockOrGlobal(manager->lock);
}

void StoreTraceRecord(int32_t group, const TraceRecord& record, ActorManager* manager) {
  if (group < 0 || group >= kTraceGroupCount) return;
  manager->traceRecords[group][0] = record;
  manager->traceWritten[group] = 1;
}

bool ReadTraceRecord(int32_t group, int32_t entry, const ActorManager* manager, TraceRecord* out) {
  *out = TraceRecord{{0, 0, 0, 0, -1, 0}};
  if (group < 0 || group >= kTraceGroupCount || entry < 0 || entry >= kTraceRecordCount) return false;
  const TraceRecord& record = manager->traceRecords[group][entry];
  if (record.words[4] < 0 || record.words[4] > 4499) return false;
  *out = record;
  return true;
}

void CallSideActionSequence(CActActSeqBase* const* list, int32_t side, hxgl::S_VECTOR4* out) {
  for (int32_t i = 0; i < 2 && list[i] != nullptr; ++i) {
    CActDataBase* actor = list[i]->actor;
    if (actor == nullptr) continue;
    const uint32_t flags = actor->GetStatus()->FirstFlags();
    const int32_t actorSide = (flags & 0x1) != 0 ? 0 : (flags & 0x2) != 0 ? 1 : -1;
    if (actorSide != side) continue;
    list[i]->OnEnd(out);
    return;
  }
}

void ReturnActorIndex(ActorManager* manager, int32_t kind, int32_t index) {
  const int32_t pool = PoolForKind(kind);
  if (pool == 0) return;  // a unit's index is its unit number
  const ActorPoolRow& row = kActorPoolRows[pool];
  if (index < row.firstRingIndex || index > row.lastIndex) return;
  manager->indexRings[pool - 1].Push(static_cast<uint16_t>(index));
}

void ReturnRefusedIndex(ActorManager* manager, int32_t kind, int32_t index) {
  if (index < 0 || index > kLastActorIndex || manager->actors[index] != nullptr) return;
  ReturnActorIndex(manager, kind, index);
}

// ----------------------------------------------------- handles and deletion

uint32_t MakeActorHandle(const CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  const int32_t index = const_cast<CActDataBase*>(actor)->GetStatus()->index;
  if (manager == nullptr || index < 0 || index > kLastActorIndex) return kNoActorHandle;
  return (uint32_t{manager->generations[index]} << 24) | static_cast<uint32_t>(index);
}

void MakeActorHandle(CActDataBase* actor, ActorLink* out) {
  out->handle = MakeActorHandle(actor);
  out->actor = actor;
}

bool IsActorHandleAlive(uint32_t handle) {
  const uint32_t index = handle & 0xFFFFFFu;
  if (index > static_cast<uint32_t>(kLastActorIndex)) return false;
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || manager->generations[index] != (handle >> 24)) return false;
  CActDataBase* actor = manager->actors[index];
  return actor != nullptr && (actor->GetStatus()->FirstFlags() & kStatusLeavingPlay) == 0;
}

void ValidateOwnerLink(ActorLink* link) {
  if (link->actor == nullptr || IsActorHandleAlive(link->handle)) return;
  link->handle = kNoActorHandle;
  link->actor = nullptr;
}

void ClearShotTableEntries(ActorManager* manager, int32_t index) {
  if (index < 0 || index > kLastActorIndex) return;
  std::fill_n(manager->exclusionRows[index], kExclusionRowWords, 0u);
  manager->shotOwners[index] = -1;
  if (index < kFirstShotIndex || index > kLastShotIndex) return;
  const int32_t bit = index - kFirstShotIndex;
  manager->ownedShots[bit / 64].fetch_and(~(uint64_t{1} << (bit % 64)), std::memory_order_relaxed);
}

namespace {

bool IsQueuedForDeletion(CActModuleStatusBase* status) {
  return (status->FirstFlags() & kStatusLeavingPlay) != 0 || (status->SecondFlags() & kStatusSecondQueued) != 0;
}

}  // namespace

void QueueActorDeletion(CActDataBase* actor, ActorManager* manager) {
  CActModuleStatusBase* status = actor->GetStatus();
  // Queued once only: a second entry would release the slot twice. Jobs of
  // the parallel passes may queue one actor at the same time, so the test
  // and the mark are made under the lock.
  EnterLockOrGlobal(manager->lock);
  if (!IsQueuedForDeletion(status)) {
    AddToNullTerminatedList(manager->deferredDeletions, kActorSlotCount, actor);
    status->SetFlags(kStatusDeletionSet, 0);
  }
  LeaveLockOrGlobal(manager->lock);
}

void QueueActorDeletionUnlocked(CActDataBase* actor, ActorManager* manager) {
  CActModuleStatusBase* status = actor->GetStatus();
  if (IsQueuedForDeletion(status)) return;
  AddToNullTerminatedList(manager->deferredDeletions, kActorSlotCount, actor);
  status->SetFlags(kStatusUnlockedDeletionSet, kStatusSecondQueued);
}

void StartActorModules(CActDataBase* actor) {
  actor->GetStatus()->Setup();
  actor->GetPosition()->BeginStep();
  actor->GetAction()->Setup();
  actor->GetCollision()->Setup();
  actor->GetInput()->Start();
  actor->GetModel()->Setup();
  actor->GetMotion()->Setup();
  actor->GetEffect()->Start();
  actor->GetBehavior()->Start();
  actor->GetAction()->PlaceAfterSetup(actor->GetPosition());
}
