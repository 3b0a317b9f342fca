#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/weapon_record.h"
#include "pf/os/sync.h"

// Sections: the record and its lock, life cycle, the state machine and the
// job, requests, readiness, setters, the player paths, services.

namespace {

constexpr int32_t kBackReadValue = 32;
constexpr int32_t kPlayerCharaFirst = 2308;
constexpr int32_t kDropActorFirst = 1702;
constexpr int32_t kDropActorLast = 1801;
// The header before a request array: its entry count.
constexpr uint32_t kRequestHeader = 16;

CharaRscLoader* g_loader = nullptr;

// Holds the loader's lock, or the global resource lock while the loader has
// none (before its first start).
class LoaderLock : public LockOrGlobalScope {
 public:
  explicit LoaderLock(CharaRscLoader* loader) : LockOrGlobalScope(loader->lock) {}
};

uint8_t ReadGuarded(CharaRscLoader* loader, uint8_t CharaRscLoader::*field) {
  LoaderLock hold(loader);
  return loader->*field;
}

void WriteGuarded(CharaRscLoader* loader, uint8_t CharaRscLoader::*field, uint8_t value) {
  LoaderLock hold(loader);
  loader->*field = value;
}

// Reads and clears a guarded byte in one step.
uint8_t TakeGuarded(CharaRscLoader* loader, uint8_t CharaRscLoader::*field) {
  LoaderLock hold(loader);
  const uint8_t value = loader->*field;
  loader->*field = 0;
  return value;
}

CharaRscRequest* AllocateRequests(uint32_t count) {
  if (count == 0) return nullptr;
  const uint64_t bytes = kRequestHeader + uint64_t{sizeof(CharaRscRequest)} * count;
  if (bytes > UINT32_MAX) return nullptr;
  auto* block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(bytes)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &count, sizeof(count));
  auto* requests = reinterpret_cast<CharaRscRequest*>(block + kRequestHeader);
  for (uint32_t i = 0; i < count; ++i) new (&requests[i]) CharaRscRequest();
  return requests;
}

void FreeRequests(CharaRscRequest* requests) {
  if (requests != nullptr) GetProgramHeap().heap.Free(reinterpret_cast<uint8_t*>(requests) - kRequestHeader);
}

// The player (0 or 1) of a player slot's character; -1 for another.
int32_t PlayerOfSlot(const CActRscInfoBase* slot) {
  const int32_t chara = slot != nullptr ? slot->GetCharaId() : -1;
  return chara == kPlayerCharaFirst || chara == kPlayerCharaFirst + 1 ? chara - kPlayerCharaFirst : -1;
}

int32_t PlayerActor(int32_t player) {
  ActorBattlePlayerRecord record;
  if (player < 0 || !GetActorServices().battlePlayerRecord(player, &record)) return -1;
  return record.actor;
}

int32_t WeaponTypeOfId(int32_t weaponId) {
  if (!InRange(weaponId, 0, 4943)) return -1;
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weaponId);
  return record != nullptr && InRange(record->type, 0, 124) ? record->type : -1;
}

// A player's current weapon pair as the equipment record gives it: types
// and ids, -1 without a record.
void PlayerWeapons(int32_t player, int32_t types[2], int32_t ids[2]) {
  ActorBattlePlayerRecord record;
  const bool known = GetActorServices().battlePlayerRecord(player, &record) && record.hasEquipment;
  for (int32_t i = 0; i < 2; ++i) {
    ids[i] = known ? record.weaponIds[i] : -1;
    types[i] = known ? WeaponTypeOfId(ids[i]) : -1;
  }
}

void RunWalker(CharaRscLoader* loader) {
  if (loader->ops.runRequests != nullptr) loader->ops.runRequests(loader);
}

// The walker reads the requests and the slot groups on reader 0's thread,
// and so do the scenes' synchronous loads (pass 0, the player's reloads),
// which also take the loader's lock. A queued walker is dropped; then
// whatever runs on reader 0 is waited for, so nothing it reads is freed
// under it.
void EndCharaRscJob(CharaRscLoader* /*loader*/) {
  CancelBackRead(0, &RunCharaRscJob);
  GetBackReader(0).worker.WaitIdle();
}

}  // namespace

void ReadCharaRscPlayerWeapons(int32_t player, int32_t types[2], int32_t ids[2]) { PlayerWeapons(player, types, ids); }

bool CharaRscPlayerWeaponsDiffer(const CActPlayerRscInfo* slot, int32_t types[2], int32_t ids[2]) {
  PlayerWeapons(PlayerOfSlot(slot), types, ids);
  for (int32_t w = 0; w < 2; ++w) {
    if (slot->weaponTypes[w] != types[w] || slot->weaponIds[w] != ids[w]) return true;
  }
  return false;
}

// --------------------------------------------------------- the record ---

CharaRscLoader::CharaRscLoader() {
  std::memset(groupCounts, 0, sizeof(groupCounts));
  std::memset(holderCounts, 0, sizeof(holderCounts));
}

// ------------------------------------------------------------ life cycle ---

CharaRscLoader* GetCharaRscLoader() { return g_loader; }

CharaRscLoader* CreateCharaRscLoader(const CharaRscLoaderOps& ops) {
  if (g_loader != nullptr) return g_loader;
  g_loader = NewOnProgramHeap<CharaRscLoader>();
  if (g_loader != nullptr) g_loader->ops = ops;
  return g_loader;
}

void DestroyCharaRscLoader() {
  if (g_loader == nullptr) return;
  // A loader still started gives back its groups and arrays first.
  StopCharaRscLoader(g_loader);
  DeleteOnProgramHeap(g_loader);
  g_loader = nullptr;
}

void SetCharaRscGroupCountsFromBudgets(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const ActorBudgets& budgets = GetActorBudgets();
  // Budget words B26..B38 in group order, except the Talk group (always one
  // slot), which has no word.
  constexpr int32_t kWords[CHARA_RSC_GROUP_COUNT] = {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 0, 36, 37, 38};
  for (int32_t group = 0; group < CHARA_RSC_GROUP_COUNT; ++group) {
    loader->groupCounts[group] = kWords[group] == 0 ? 1 : budgets.B(kWords[group]);
  }
  loader->requestCount = budgets.B(39);
}

bool StartCharaRscLoader(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  // A started loader gives back what its start took before taking anew;
  // the request count set for this start outlives that stop.
  const uint32_t wantedRequests = loader->requestCount;
  StopCharaRscLoader(loader);
  loader->requestCount = wantedRequests;
  loader->pass = 0;
  loader->pendingMode = -1;
  if (TestActorFlags(kActorModeEvent)) {
    loader->mode = 7;
  } else if (TestActorFlags(kActorModeGallery)) {
    loader->mode = 8;
  } else if (TestActorFlags(kActorModeEditGallery)) {
    loader->mode = 9;
  } else {
    loader->mode = 0;
    loader->pendingMode = 4;
  }
  bool ok = EnsureLock(&loader->lock);
  {
    // Nothing of an earlier scene's job may complete this scene's first pass.
    LoaderLock hold(loader);
    loader->jobWanted = 0;
    loader->jobDone = 0;
    loader->jobAborted = 0;
    loader->jobArmed = 0;
  }
  SetCharaRscLoaderState(loader, 0);
  ok = AllocateCharaRscGroups(loader) && ok;
  const uint32_t requestCount = loader->requestCount;
  loader->requests = AllocateRequests(requestCount);
  ok = (requestCount == 0 || loader->requests != nullptr) && ok;
  // Room for every slot a pass can insert: Vorda, Common, Guard and Animal.
  const uint32_t* n = loader->groupCounts;
  const uint64_t capacity = uint64_t{n[CHARA_RSC_GROUP_VORDA]} + n[CHARA_RSC_GROUP_COMMON] +
                            n[CHARA_RSC_GROUP_GUARD] + n[CHARA_RSC_GROUP_ANIMAL];
  loader->candidates = CharaRscCandidateList{};
  if (capacity > 0 && capacity < UINT32_MAX / sizeof(CActRscInfoBase*)) {
    const auto bytes = static_cast<uint32_t>(capacity * sizeof(CActRscInfoBase*));
    loader->candidates.cells = static_cast<CActRscInfoBase**>(GetProgramHeap().heap.AllocObject(bytes));
    if (loader->candidates.cells != nullptr) {
      std::memset(static_cast<void*>(loader->candidates.cells), 0, bytes);
      loader->candidates.capacity = static_cast<uint32_t>(capacity);
    } else {
      ok = false;
    }
  }
  loader->exclusiveMutex = pf::os::CMutex::Create(true, "CActExclusiveCtrlNB");
  loader->favouredCharaId = -1;
  return ok && loader->exclusiveMutex != nullptr;
}

void StopCharaRscLoader(CharaRscLoader* loader) {
  if (loader == nullptr || !InRange(loader->state, 0, 3)) return;
  EndCharaRscJob(loader);
  if (loader->exclusiveMutex != nullptr) {
    loader->exclusiveMutex->Close();
    loader->exclusiveMutex = nullptr;
  }
  if (loader->candidates.cells != nullptr) GetProgramHeap().heap.Free(loader->candidates.cells);
  loader->candidates = CharaRscCandidateList{};
  FreeRequests(loader->requests);
  loader->requests = nullptr;
  loader->requestCount = 0;
  {
    // The guarded bytes are cleared under the lock they belong to.
    LoaderLock hold(loader);
    loader->jobWanted = 0;
    loader->jobDone = 0;
    loader->jobAborted = 0;
    loader->jobArmed = 0;
    loader->idle = 0;
    loader->compactRunning = 0;
    loader->syncBusy = 0;
    loader->reloadActors[0] = loader->reloadActors[1] = -1;
  }
  ReleaseAndClear(&loader->lock);
  ClearCharaRscHolders(loader);
  FreeCharaRscGroups(loader);
  loader->delayTimer = 0.0f;
  loader->pendingMode = -1;
  loader->mode = -1;
  loader->state = -1;
  loader->hold = 0;
  loader->readInfos.Reset();
}

// --------------------------------------------- the state machine and job ---

float GetCharaRscStateZeroDelay() {
  const ActorRscSet* set = GetActorRscSet();
  const bool compaction = set != nullptr && IsActorStreamCompactionPending(&set->streams);
  const bool quick = TestActorFlags(kActorModeEditGallery) || GetActorServices().isGalleryViewActive();
  return quick && !compaction ? 6.0f : 20.0f;
}

void SetCharaRscLoaderState(CharaRscLoader* loader, int32_t state) {
  if (loader == nullptr) return;
  if (state == 0) {
    loader->delayTimer = GetCharaRscStateZeroDelay();
    WriteGuarded(loader, &CharaRscLoader::idle, 1);
  } else if (state == 1) {
    WriteGuarded(loader, &CharaRscLoader::idle, 0);
  }
  loader->state.store(state, std::memory_order_relaxed);
}

void ApplyPendingCharaRscMode(CharaRscLoader* loader) {
  if (loader == nullptr || !InRange(loader->pendingMode, 0, 9)) return;
  loader->mode = loader->pendingMode;
  loader->pendingMode = -1;
}

namespace {

void StepWait(CharaRscLoader* loader) {
  // The delay and the state are also set by the player's synchronous load
  // (its completion). The pools' compaction runs without the lock but never
  // beside a synchronous load, which loads and frees in the same pools.
  const float ticks = static_cast<float>(GetActorServices().frameStepCount());
  bool compact = false;
  {
    LoaderLock hold(loader);
    loader->delayTimer = std::max(loader->delayTimer - ticks, 0.0f);
    compact = loader->syncBusy == 0;
    if (compact) loader->compactRunning = 1;
  }
  ActorRscSet* set = GetActorRscSet();
  const bool compacted = compact && set != nullptr && CompactActorRscPools(&set->motions);
  if (compact) WriteGuarded(loader, &CharaRscLoader::compactRunning, 0);
  if (compacted || !compact) return;
  LoaderLock hold(loader);
  if (loader->delayTimer > 0.0f) return;
  if (set != nullptr && !IsActorRscSetSettled(set)) return;
  if (loader->state.load(std::memory_order_relaxed) == 0) SetCharaRscLoaderState(loader, 1);
}

void StepChoose(CharaRscLoader* loader) {
  if (loader->mode != 7 && GetActorServices().isInfoMenuOpen()) {
    SetCharaRscLoaderState(loader, 0);
    return;
  }
  if (loader->hold != 0) {
    SetCharaRscLoaderState(loader, 0);
    return;
  }
  if (ReadGuarded(loader, &CharaRscLoader::compactRunning) != 0) return;
  PrepareCharaRscPass(loader);
  const bool posted = loader->ops.choose != nullptr && loader->ops.choose(loader);
  if (posted) {
    StartCharaRscRequests(loader);
    SetCharaRscLoaderState(loader, 2);
  } else {
    SetCharaRscLoaderState(loader, 0);
  }
}

void StepCountDown(CharaRscLoader* loader) {
  if (loader->startCountdown > 0) {
    --loader->startCountdown;
    return;
  }
  WriteGuarded(loader, &CharaRscLoader::jobWanted, 1);
  SetCharaRscLoaderState(loader, 3);
}

void StepWaitForJob(CharaRscLoader* loader) {
  int32_t reloaded[2] = {-1, -1};
  {
    LoaderLock hold(loader);
    if (loader->jobDone == 0) return;
    // An aborted job may still be giving up on the reader's thread: its
    // requests stay untouched until the reader's worker is idle.
    if (loader->jobAborted != 0 && !GetBackReader(0).worker.IsIdle()) return;
    loader->jobDone = 0;
    for (int32_t i = 0; i < 2; ++i) {
      reloaded[i] = loader->reloadActors[i];
      loader->reloadActors[i] = -1;
    }
  }
  CompleteCharaRscRequests(loader, false);
  // The scene thread alone writes the actors' hold flags.
  for (int32_t actor : reloaded) {
    MarkCharaRscActor(actor, kRscHoldReleaseStarted | kRscHoldLoaded | kRscHoldPlayerEvent);
  }
}

}  // namespace

void UpdateCharaRscLoader(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (state == -1) return;  // not started: nothing to step
  if (state == 0) {
    StepWait(loader);
    return;
  }
  // Choosing, counting down and completing touch the requests, which the
  // player's synchronous load on reader 0 also does: both hold the lock,
  // and the state is looked at again once it is held.
  LoaderLock hold(loader);
  switch (loader->state.load(std::memory_order_relaxed)) {
    case 0: break;
    case 1: StepChoose(loader); break;
    case 2: StepCountDown(loader); break;
    case 3: StepWaitForJob(loader); break;
    default: SetCharaRscLoaderState(loader, 0); break;
  }
}

void UpdateCharaRscLoaderJob(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  bool wanted = false;
  {
    LoaderLock hold(loader);
    wanted = loader->jobWanted != 0;
    loader->jobWanted = 0;
    if (wanted) {
      loader->jobAborted = 0;
      loader->jobArmed = 1;
    }
  }
  if (wanted) {
    // With every request slot of the reader taken the job is asked for again
    // next frame rather than lost (state 3 would wait for it forever).
    if (!RequestBackRead(0, &RunCharaRscJob, &OnCharaRscJobDone, kBackReadValue)) {
      WriteGuarded(loader, &CharaRscLoader::jobWanted, 1);
    }
    return;
  }
  // Between passes the frame moves the shared streams' regions together;
  // state 1 chooses nothing while a step runs.
  ActorRscSet* set = GetActorRscSet();
  if (set == nullptr || !IsActorStreamCompactionPending(&set->streams)) return;
  {
    // Not beside a synchronous load on reader 0, which loads and frees
    // model streams: checked and marked in one hold of the lock.
    LoaderLock hold(loader);
    if (loader->idle == 0 || loader->syncBusy != 0) return;
    loader->compactRunning = 1;
  }
  StepActorStreamCompaction(&set->streams);
  WriteGuarded(loader, &CharaRscLoader::compactRunning, 0);
}

void RunCharaRscJob() {
  CharaRscLoader* loader = g_loader;
  if (loader != nullptr && TakeGuarded(loader, &CharaRscLoader::jobArmed) != 0) RunWalker(loader);
}

void OnCharaRscJobDone(uint32_t result, uint32_t /*waited*/) {
  if (result != kBackReadDone && result != kBackReadAborted) return;
  // The slot goes whoever waits for it; only a loader waiting in state 3
  // takes the outcome. A job that outlived a stop belongs to no pass.
  CancelBackRead(0, &RunCharaRscJob);
  CharaRscLoader* loader = g_loader;
  if (loader == nullptr || loader->state != 3) return;
  if (result == kBackReadAborted) {
    // Nothing walks this batch any more: a job still asked for or armed
    // would otherwise walk it once the scene has gone on to choose anew.
    LoaderLock hold(loader);
    loader->jobWanted = 0;
    loader->jobArmed = 0;
    loader->jobAborted = 1;
    loader->jobDone = 1;
    return;
  }
  {
    // A run that ended is this pass's only when it took the armed flag. A
    // run queued for an earlier pass (one the player's synchronous load
    // disarmed and completed) may end once this pass has counted down: its
    // end completes nothing, or the scene would choose while this pass's
    // own job walks. When this pass's job was armed after that run took
    // its flag, the request found the run's slot busy and was lost with
    // it: it is asked for again.
    LoaderLock hold(loader);
    if (loader->jobArmed != 0) {
      loader->jobWanted = 1;
      return;
    }
    if (loader->jobWanted != 0) return;
  }
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  if (ActorRscSet* set = GetActorRscSet()) IsActorRscSetLoaded(set);
  WriteGuarded(loader, &CharaRscLoader::jobDone, 1);
}

void PrepareCharaRscPass(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const CharaRscLoaderOps& ops = loader->ops;
  if (loader->mode == 7 && !TestGameModeFlags(0x1000, 0)) {
    if (ops.prepareEvent != nullptr) ops.prepareEvent(loader);
    return;
  }
  if (loader->mode == 8 || loader->mode == 9) {
    if (ops.prepareGallery != nullptr) ops.prepareGallery(loader);
    return;
  }
  if (loader->candidates.cells == nullptr || loader->candidates.capacity == 0) return;
  if (loader->mode == 2 && ops.prepareTalk != nullptr) ops.prepareTalk(loader);
  ClearCharaRscCandidates(&loader->candidates);
  ApplyPendingCharaRscMode(loader);
  CollectCharaRscCandidates(CHARA_RSC_GROUP_VORDA, loader);
  CollectCharaRscCandidates(CHARA_RSC_GROUP_COMMON, loader);
  CollectCharaRscCandidates(CHARA_RSC_GROUP_GUARD, loader);
  EvaluateCharaRscAnimals(loader);
  CollectCharaRscCandidates(CHARA_RSC_GROUP_TALK, loader);
  SettleCharaRscDropWeapons(loader);
}

// --------------------------------------------------------------- requests ---

bool PostCharaRscRequest(CharaRscLoader* loader, CActRscInfoBase* slot, int32_t kind) {
  if (loader == nullptr || slot == nullptr || !IsCharaRscRequestKind(kind)) return false;
  for (uint32_t i = 0; i < loader->requestCount && loader->requests != nullptr; ++i) {
    CharaRscRequest& request = loader->requests[i];
    if (IsCharaRscRequestKind(request.kind)) continue;
    slot->SetState(kRscQueued);
    request.slot = slot;
    request.kind = kind;
    request.param = -1;
    return true;
  }
  return false;
}

void ResetCharaRscRequests(CharaRscLoader* loader) {
  if (loader == nullptr || loader->requests == nullptr) return;
  for (uint32_t i = 0; i < loader->requestCount; ++i) loader->requests[i] = CharaRscRequest{};
}

void StartCharaRscRequests(CharaRscLoader* loader) {
  if (loader == nullptr || loader->requests == nullptr) return;
  bool started = false;
  for (uint32_t i = 0; i < loader->requestCount; ++i) {
    const CharaRscRequest& request = loader->requests[i];
    CActRscInfoBase* slot = request.slot;
    if (!IsCharaRscRequestKind(request.kind) || slot == nullptr) continue;
    switch (request.kind) {
      case CHARA_RSC_REQUEST_RELEASE: {
        const CharaRscDemand* demand = slot->GetDynamicState();
        if (demand != nullptr && (demand->flags & kRscDemandNeeded) != 0) {
          MarkCharaRscHolderActors(slot->GetDynamicArea(), true);
          if (InRange(slot->GetAnimalIndex(), 0, 279)) {
            MarkCharaRscSlotActors(static_cast<const CActAnimalRscInfo*>(slot), true);
          }
        }
        started = true;
        break;
      }
      case CHARA_RSC_REQUEST_PLAYER_LOAD:
      case CHARA_RSC_REQUEST_PLAYER_RELEASE:
        if (loader->mode == 7) MarkCharaRscActor(PlayerActor(PlayerOfSlot(slot)), kRscHoldReleaseStarted);
        started = true;
        break;
      case CHARA_RSC_REQUEST_EQUIPMENT_RELEASE:
        MarkCharaRscActor(PlayerActor(PlayerOfSlot(slot)), kRscHoldReleaseStarted);
        break;
      default:
        break;
    }
  }
  if (!started) return;
  if (GetActorServices().isGalleryViewActive()) {
    loader->startCountdown = 8;
  } else if (TestActorFlags(kActorModeEditGallery)) {
    loader->startCountdown = 4;
  } else {
    loader->startCountdown = 30;
  }
}

namespace {

// Another gallery officer gives up a holder so the new one takes its place.
void DropOtherGalleryHolders(CharaRscLoader* loader, const CActRscInfoBase* loaded) {
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.galleryVorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActGalleryVordaRscInfo* slot = &loader->groups.galleryVorda[i];
    if (slot == loaded || !slot->IsValid() || !IsCharaRscSlotLoaded(slot)) continue;
    const int32_t n = CountCharaRscHolders(slot->holders);
    if (n == 1) {
      ClearCharaRscHolderList(slot->holders);
      slot->state.flags &= ~kRscDemandNeeded;
    } else if (n > 1) {
      CharaRscHolder* first = slot->holders[0];
      UnlinkCharaRscHolder(slot->holders, first);
      *first = CharaRscHolder{};
    }
  }
}

void CompleteLoad(CharaRscLoader* loader, CActRscInfoBase* slot) {
  const int32_t type = slot->GetInfoType();
  CharaRscHolder* const* holders = slot->GetDynamicArea();
  if (type == ACT_RSC_INFO_DROP_WEAPON) {
    const int32_t record = static_cast<const CActDropWeaponRscInfo*>(slot)->value;
    if (!InRange(record, 0, 82)) return;
    ActorManager* manager = GetActorManager();
    for (int32_t index = kDropActorFirst; index <= kDropActorLast; ++index) {
      CActDataBase* actor = ActorAtIndex(manager, index);
      if (actor != nullptr && GetActorServices().actorDropRecord(actor) == record) {
        manager->holdFlags[index] |= kRscHoldLoaded;
      }
    }
    return;
  }
  if (type == ACT_RSC_INFO_PLAYER) return;
  if (TestActorFlags(kActorModeEditGallery) && InRange(slot->GetCharaId(), 850, 2049)) {
    DropOtherGalleryHolders(loader, slot);
    const int32_t n = CountCharaRscHolders(holders);
    for (int32_t i = 0; i < n; ++i) MarkCharaRscActor(holders[i]->actor, kRscHoldLoaded);
    SetCharaRscHolderStatusFlag(holders);
    MarkCharaRscHolderActorsReload(holders);
    return;
  }
  MarkCharaRscHolderActors(holders, false);
  if (InRange(slot->GetAnimalIndex(), 0, 279)) {
    MarkCharaRscSlotActors(static_cast<const CActAnimalRscInfo*>(slot), false);
  }
}

}  // namespace

void CompleteCharaRscRequests(CharaRscLoader* loader, bool synchronous) {
  if (loader == nullptr) return;
  bool aborted = false;
  {
    LoaderLock hold(loader);
    aborted = loader->jobAborted != 0;
    loader->jobAborted = 0;
  }
  bool loaded = false;
  for (uint32_t i = 0; i < loader->requestCount && loader->requests != nullptr; ++i) {
    CharaRscRequest& request = loader->requests[i];
    if (!IsCharaRscRequestKind(request.kind)) continue;
    CActRscInfoBase* slot = request.slot;
    if (slot != nullptr) slot->ClearState(kRscQueued);
    if (!synchronous && slot != nullptr) {
      // An aborted job's loads count as not done, whatever it wrote.
      if (request.kind == CHARA_RSC_REQUEST_LOAD && !aborted && request.param == 0) {
        CompleteLoad(loader, slot);
        loaded = true;
      } else if (request.kind == CHARA_RSC_REQUEST_PLAYER_LOAD) {
        MarkCharaRscActor(PlayerActor(PlayerOfSlot(slot)), loader->mode == 7 ? kRscHoldPlayerEvent : kRscHoldReload);
      }
    }
    request = CharaRscRequest{};
  }
  if (synchronous) return;
  SetCharaRscLoaderState(loader, 0);
  loader->delayTimer = TestActorFlags(kActorModeEditGallery) && loaded ? 2.0f : 0.0f;
}

// -------------------------------------------------------------- readiness ---

bool IsCharaRscJobQueued() { return HasBackReadRequest(0, &RunCharaRscJob); }

bool IsCharaRscLoaderIdle() {
  if (IsCharaRscJobQueued()) return false;
  return g_loader == nullptr || g_loader->state == 0 || g_loader->state == 1;
}

bool IsCharaRscLoaderSettled(CharaRscLoader* loader) {
  if (loader == nullptr || (loader->state != 0 && loader->state != 1) || IsCharaRscJobQueued()) return false;
  if (ReadGuarded(loader, &CharaRscLoader::compactRunning) != 0) return false;
  const ActorRscSet* set = GetActorRscSet();
  return set == nullptr || IsActorRscSetSettled(set);
}

bool IsCharaRscTalkReady(CharaRscLoader* loader) {
  if (loader == nullptr || IsCharaRscJobQueued()) return false;
  CActRscInfoBase* talk = GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_TALK, 0);
  if (talk == nullptr || talk->TestState(kRscQueued)) return false;
  return IsCharaRscSlotLoaded(talk);
}

bool AreCharaRscSlotsReady(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  bool ready = true;
  auto check = [&ready](auto* array) {
    const uint32_t count = GetActRscInfoArrayCount(array);
    for (uint32_t i = 0; i < count && ready; ++i) {
      if (array[i].IsValid() && (array[i].state.flags & kRscDemandWatchMarks) != 0 && !IsCharaRscSlotLoaded(&array[i])) {
        ready = false;
      }
    }
  };
  check(loader->groups.vorda);
  check(loader->groups.common);
  check(loader->groups.animal);
  return ready;
}

bool IsCharaRscWatchReady(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  const int32_t mode = loader->mode;
  if (mode != 1 && mode != 2 && mode != 3 && mode != 5) return false;
  if (IsCharaRscJobQueued()) return false;
  if (!AreCharaRscSlotsReady(loader)) return false;
  if (mode == 1 || mode == 5) {
    return loader->ops.isWatchSatisfied != nullptr && loader->ops.isWatchSatisfied(loader);
  }
  return true;
}

// ---------------------------------------------------------------- setters ---

namespace {
// The next frame chooses, unless a pass is under way: its requests are
// being counted down or walked, and a new pass would post over them. The
// pending mode or refresh then waits for the pass after its completion.
void ChooseSoon(CharaRscLoader* loader) {
  LoaderLock hold(loader);
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (state == 0 || state == 1) SetCharaRscLoaderState(loader, 1);
}
}  // namespace

void SetCharaRscLoaderHold(uint8_t value) {
  if (g_loader != nullptr) g_loader->hold = value;
}

bool RequestCharaRscPlayerRefresh() {
  if (g_loader != nullptr) g_loader->playerRefresh = 1;
  return true;
}

void SetCharaRscFavouredChara(int32_t charaId) {
  if (g_loader != nullptr) g_loader->favouredCharaId = charaId;
}

void SetCharaRscWatchedUnit(CharaRscLoader* loader, int32_t unit) {
  if (loader == nullptr) return;
  loader->watchedUnit = unit;
  if (loader->mode == 0) loader->pendingMode = 1;
  if (loader->mode == 4) loader->pendingMode = 5;
}

void SetCharaRscWatchedUnit(int32_t unit) { SetCharaRscWatchedUnit(g_loader, unit); }

void EndCharaRscTalk(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  if (loader->mode == 2) loader->pendingMode = 4;
  ChooseSoon(loader);
}

void EndCharaRscTalk() { EndCharaRscTalk(g_loader); }

void EndCharaRscWatch(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  loader->pendingMode = loader->mode == 3 ? 2 : 4;
  ChooseSoon(loader);
}

void EndCharaRscWatch() { EndCharaRscWatch(g_loader); }

// ------------------------------------------------------- the player paths ---

bool CheckCharaRscPlayerWeapons(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  bool differs = false;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.player);
  for (uint32_t i = 0; i < count; ++i) {
    const CActPlayerRscInfo* slot = &loader->groups.player[i];
    if (!slot->IsValid() || PlayerOfSlot(slot) < 0) continue;
    int32_t types[2];
    int32_t ids[2];
    if (CharaRscPlayerWeaponsDiffer(slot, types, ids)) differs = true;
  }
  if (differs) {
    loader->playerRefresh = 1;
    ChooseSoon(loader);
  }
  return differs;
}

void LoadPlayerCharaRscNow(int32_t player) {
  CharaRscLoader* loader = g_loader;
  if (loader == nullptr) return;
  {
    // Event scenes load their players themselves. Asked before the queued
    // job is dropped: a batch waiting in state 3 for a job this call took
    // away and did not complete would wait for ever.
    LoaderLock hold(loader);
    if (loader->mode == 7) return;
  }
  // The queued job is dropped before the lock is taken: the readers' poll
  // holds a reader's lock while it calls the job's notify, which takes the
  // loader's lock. It cannot be running: this runs on reader 0 itself.
  CancelCharaRscJobForSyncLoad(loader);
  CharaRscSyncLoadScope busy(loader);
  LoaderLock hold(loader);
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (loader->mode == 7) return;
  if (!InRange(state, 0, 3) || loader->requests == nullptr) return;  // stopped meanwhile
  // The batch completes here, so no job may walk it afterwards.
  CompleteCharaRscBatchForSyncLoad(loader);
  auto* slot = static_cast<CActPlayerRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_PLAYER, player));
  if (slot == nullptr) return;
  for (int32_t w = 0; w < 2; ++w) {
    slot->previousWeaponTypes[w] = slot->weaponTypes[w];
    slot->previousWeaponIds[w] = slot->weaponIds[w];
  }
  slot->previousCostume = slot->costume;
  for (int32_t k = 1; k <= 2; ++k) {
    if (!slot->TestState(RscStepDone(k))) continue;
    slot->ClearState(RscStepDone(k) | RscStepLoadSuppress(k));
    slot->SetState(RscStepDone(k + 8));
  }
  PlayerWeapons(player, slot->weaponTypes, slot->weaponIds);
  PostCharaRscRequest(loader, slot, CHARA_RSC_REQUEST_PLAYER_LOAD);
  RunWalker(loader);
  loader->state.store(3, std::memory_order_relaxed);
}

hxgl::CDX9CriticalSection* EnterCharaRscLoaderLock(CharaRscLoader* loader) {
  hxgl::CDX9CriticalSection* lock = loader != nullptr ? loader->lock : nullptr;
  if (lock != nullptr) lock->Enter();
  return lock;
}

void LeaveCharaRscLoaderLock(hxgl::CDX9CriticalSection* lock) {
  if (lock != nullptr) lock->Leave();
}

void CancelCharaRscJobForSyncLoad(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (state == 2 || state == 3) CancelBackRead(0, &RunCharaRscJob);
}

void CompleteCharaRscBatchForSyncLoad(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (state != 2 && state != 3) return;
  loader->jobWanted = 0;
  loader->jobArmed = 0;
  CompleteCharaRscRequests(loader, false);
  loader->jobDone = 0;
}

void BeginCharaRscSyncLoad(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (;;) {
    {
      LoaderLock hold(loader);
      if (loader->compactRunning == 0) {
        ++loader->syncBusy;
        return;
      }
    }
    // A compaction step runs on the scene thread: it ends within its frame.
    std::this_thread::yield();
  }
}

void EndCharaRscSyncLoad(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  LoaderLock hold(loader);
  if (loader->syncBusy != 0) --loader->syncBusy;
}

void SetCharaRscJobDoneState(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  loader->jobDone = 1;
  loader->state.store(3, std::memory_order_relaxed);
}

// --------------------------------------------------------------- services ---

void InstallCharaRscLoaderServices(ActorServices* services) {
  if (services == nullptr) return;
  services->startCharaRscLoader = [] {
    SetCharaRscGroupCountsFromBudgets(g_loader);
    StartCharaRscLoader(g_loader);
  };
  services->stopCharaRscLoader = [] { StopCharaRscLoader(g_loader); };
  services->destroyCharaRscLoader = [] { DestroyCharaRscLoader(); };
  services->bindCharaRscSlotToActor = [](int32_t index, bool bind) { BindCharaRscSlotToActor(g_loader, index, bind); };
  services->unbindCharaRscHolders = [] { UnbindCharaRscHolders(g_loader); };
}
