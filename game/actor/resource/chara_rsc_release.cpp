/*
 * Gives back the character resources held by the loader at a flush, a scene release or a
 * tear-down, and loads the residents, which belong to a scene and not to a slot. The loader-wide
 * releases wait for the walker, put the loader in mode 6, and release slot groups and player slots
 * for pass 1 and then for pass 0. The scene release and the tear-down end with the residents.
 * These are records built from the loader mode and the actor flags; loading and releasing both
 * walk such lists, so the flags must not change between the two.
 */
#include "game/actor/resource/chara_rsc_release.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/data/archive/back_readers.h"

namespace {

// Overwriting the loader's mode with 6 loses the scene's own mode, which SceneLoaderMode then
// works out from the actor flags.
constexpr int32_t kModeFlush = 6;
constexpr int32_t kModeEvent = 7;

// The walker runs on reader 0 while the scene waits in state 3; a bulk
// release must not change the slots and read records under it.
void WaitForCharaRscWalker() {
  if (GetBackReadResult(0, &RunCharaRscJob) == kBackReadRunning) GetBackReader(0).worker.WaitIdle();
}

void SetPassAndMode(CharaRscLoader* loader, int32_t pass) {
  loader->pass = pass;
  loader->mode = kModeFlush;
}

void ReleaseGroup(CharaRscLoader* loader, int32_t group, bool phasesFirst) {
  if (phasesFirst) AdvanceCharaRscGroupPhases(loader, group);
  for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
    if (CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i)) ReleaseCharaRscSlot(loader, slot);
  }
}

// Item, Animal, Random, Zako, [Guard], Common, GalleryZako, GalleryVorda, [Vorda].
void ReleaseSlotGroups(CharaRscLoader* loader, bool withGuardAndVorda) {
  ReleaseGroup(loader, CHARA_RSC_GROUP_ITEM, false);
  ReleaseGroup(loader, CHARA_RSC_GROUP_ANIMAL, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_RANDOM, false);
  ReleaseGroup(loader, CHARA_RSC_GROUP_ZAKO, false);
  // The idle release passes false, so the Guard and Vorda slots stay held through it.
  if (withGuardAndVorda) ReleaseGroup(loader, CHARA_RSC_GROUP_GUARD, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_COMMON, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_GALLERY_VORDA, true);
  if (withGuardAndVorda) ReleaseGroup(loader, CHARA_RSC_GROUP_VORDA, true);
}

// Named early for the declarations below; a vector of it may be a return type there while the
// struct is still incomplete.
struct Resident;

// The loader's mode of the scene: its own, unless a pass-1 release has
// already put it in mode 6; then the mode its start took from the flags.
int32_t SceneLoaderMode(const CharaRscLoader* loader) {
  if (loader->mode != kModeFlush) return loader->mode;
  // Event is tested first, so it wins when several flags are set; with just the gallery flag the
  // answer is 8. ResidentsOf only tells 7 from the other values.
  if (TestActorFlags(kActorModeEvent)) return kModeEvent;
  if (TestActorFlags(kActorModeGallery)) return 8;
  if (TestActorFlags(kActorModeEditGallery)) return 9;
  return 0;
}

std::vector<Resident> ResidentsOf(int32_t loaderMode, bool teardown);
void ReleaseResidents(CharaRscLoader* loader, int32_t loaderMode, bool teardown);

// The side-0 pass shared by the scene release and the tear-down; the
// residents are those of the scene's loader mode.
void ReleaseSideZero(CharaRscLoader* loader, bool teardown, int32_t sceneMode) {
  WaitForCharaRscWalker();
  SetActorRscPending(GetActorRscSet(), false);
  loader->pass = 0;
  // The caller took sceneMode before this line, since loader->mode no longer tells the scene
  // afterwards.
  loader->mode = kModeFlush;
  ReleaseArmsSlotSteps(loader);
  UpdateCharaRscSlotGroupC(loader);
  ReleaseSlotGroups(loader, teardown);
  ReleaseAllPlayerCharaRsc(loader);
  ReleaseResidents(loader, sceneMode, teardown);
}

// ------------------------------------------------------- resident records ---
enum ResidentKind : int32_t {
  kResidentHumanTexture,   // a: texture id
  kResidentMotion,         // a: motion id
  kResidentMotionPack1278, // the common extra-motion pack
  kResidentSharedRefs,     // the Human and Weapon managers' shared textures
  kResidentPairOfIds,      // a: model id, b: texture id
  kResidentWeaponPartPair, // a: weapon part cell, b: its pair offset
  kResidentWeaponRow,      // a: weapon id, b: variant
  kResidentAppearancePair, // a: appearance row, b: costume
};

// Fields a kind does not use keep their defaults, so two records of the same resident compare
// equal in LoadCharaRscResidents.
struct Resident {
  ResidentKind kind;
  int32_t a = -1;
  int32_t b = 0;
  bool operator==(const Resident&) const = default;
};

// These ids are in no range of the texture category table, so they fall to the Human manager,
// which is where ReleaseResident releases them.
constexpr int32_t kSharedTextures[] = {6821, 6820, 6819};
constexpr int32_t kGalleryTalkMotions[] = {422, 423, 424, 425, 426};
constexpr int32_t kGalleryTeardownMotions[] = {415, 416, 418, 419};
constexpr int32_t kEditTeardownMotions[] = {415, 416, 510, 77, 78, 79, 80, 81, 82, 83, 431, 432};
constexpr int32_t kResidentRow = 2917;
constexpr int32_t kResidentWeapon = 4934;
constexpr int32_t kVariantPartCell = 3593;
constexpr uint32_t kStageResidentWeaponFlag = 0x80;

void AddMotions(std::vector<Resident>* out, const int32_t* ids, size_t n) {
  for (size_t i = 0; i < n; ++i) out->push_back({kResidentMotion, ids[i]});
}

// The battle scenes' common residents (the same in both releases).
void AddSceneResidents(std::vector<Resident>* out) {
  // The flags are read at the moment of the call, so a list built for a release matches the loaded
  // one only while the actor and stage flags are the same.
  out->push_back({kResidentSharedRefs});
  out->push_back({kResidentPairOfIds, 511, 302});
  out->push_back({kResidentMotionPack1278});
  if (TestActorFlags(0x1000)) out->push_back({kResidentWeaponPartPair, 3586, 0});
  if ((GetActorServices().activeStageSetFlags() & kStageResidentWeaponFlag) != 0) {
    out->push_back({kResidentWeaponRow, kResidentWeapon, 0});
  }
  if (TestActorFlags(0x80)) {
    for (int32_t offset : {0, 1, 4}) out->push_back({kResidentWeaponPartPair, kVariantPartCell, offset});
  }
  out->push_back({kResidentWeaponPartPair, 3599, 0});
  out->push_back({kResidentWeaponPartPair, 3592, 0});
  out->push_back({kResidentMotion, 431});
  out->push_back({kResidentMotion, 415});
}

// The residents one release gives back, in its order.
std::vector<Resident> ResidentsOf(int32_t loaderMode, bool teardown) {
  std::vector<Resident> out;
  for (int32_t id : kSharedTextures) out.push_back({kResidentHumanTexture, id});
  // The gallery flag comes before the edit-gallery one, whose list applies to a tear-down alone. A
  // gallery tear-down gives 9 records: three textures, the motion pack, four motions and the
  // appearance pair.
  if (TestActorFlags(kActorModeGallery)) {
    out.push_back({kResidentMotionPack1278});
    if (teardown) {
      AddMotions(&out, kGalleryTeardownMotions, std::size(kGalleryTeardownMotions));
    } else {
      AddMotions(&out, kGalleryTalkMotions, std::size(kGalleryTalkMotions));
      out.push_back({kResidentMotion, 415});
    }
  } else if (teardown && TestActorFlags(kActorModeEditGallery)) {
    AddMotions(&out, kEditTeardownMotions, std::size(kEditTeardownMotions));
  } else if (loaderMode != kModeEvent) {
    AddSceneResidents(&out);
  }
  // Tests the actor flag and not loaderMode, so a scene release adds motion 82 in the gallery too
  // when both flags are set.
  if (!teardown && TestActorFlags(kActorModeEvent)) out.push_back({kResidentMotion, 82});
  out.push_back({kResidentAppearancePair, kResidentRow, 0});
  return out;
}

int32_t WeaponPartPairId(const Resident& r) {
  const int32_t pair = ReadActorRscTableValue(GetActorRscTables(), WeaponPartPairTable, r.a);
  // A cell value of 900 with offset 4 gives pair 904. A negative cell must not take the offset: -1
  // + 4 would become pair 3, an unrelated one.
  return pair >= 0 ? pair + r.b : -1;
}

// The first pair of the pair table naming both ids; -1 when none.
int32_t FindPairOfIds(int32_t model, int32_t texture) {
  // The resident record names the two ids, but LoadCharaRscPair wants the pair as well, so the
  // table is searched from pair 0; if several pairs name both ids, the lowest wins.
  const ActorRscTables* tables = GetActorRscTables();
  for (int32_t pair = 0; pair < kRscPairCount; ++pair) {
    int32_t m = -1;
    int32_t t = -1;
    if (ResolveRscPair(tables, pair, &m, &t) && m == model && t == texture) return pair;
  }
  return -1;
}

void ReleaseResident(CharaRscLoader* loader, const Resident& r) {
  CharaRscReadInfoTable* reads = &loader->readInfos;
  ActorRscSet* set = GetActorRscSet();
  switch (r.kind) {
    case kResidentHumanTexture:
      // The order of the tests matters: EndTextureRead lowers the count as a side effect and is
      // true only when the last use of the matched entry is gone, and just then the manager's
      // entry is released. An id that was not marked is left alone.
      if (IsTextureReadMarked(-1, r.a, reads) && EndTextureRead(reads, r.a, -1) && set != nullptr) {
        ReleaseRscEntry(&set->humanTextures, r.a, -1);
      }
      break;
    case kResidentMotion:
      ReleaseCharaMotion(reads, r.a);
      break;
    case kResidentMotionPack1278:
      if (IsMotionReadMarked(reads, kMotionExtraPackFirstId) && EndMotionRead(reads, kMotionExtraPackFirstId) &&
          set != nullptr) {
        ReleaseExtraMotion(kMotionExtraPackFirstId, &set->motions);
      }
      break;
    case kResidentSharedRefs:
      if (set != nullptr) {
        DropSharedTextureRefs(&set->humanTextures);
        DropSharedTextureRefs(&set->weaponTextures);
      }
      break;
    case kResidentPairOfIds:
      // The texture id comes first and the model id third, so b goes before a.
      ReleaseCharaRscPair(r.b, reads, r.a, -1);
      break;
    case kResidentWeaponPartPair: {
      int32_t model = -1;
      int32_t texture = -1;
      if (ResolveRscPair(GetActorRscTables(), WeaponPartPairId(r), &model, &texture)) {
        ReleaseCharaRscPair(texture, reads, model, -1);
      }
      break;
    }
    case kResidentWeaponRow:
      ReleaseWeaponRscRow(loader, r.a, r.b);
      break;
    case kResidentAppearancePair:
      // The costume is passed before the row here, while LoadAppearancePair takes the row first.
      RequestCharaRscByIds(-1, r.b, reads, r.a);
      break;
  }
}

// True can also mean there was nothing to load: a pair id that cannot be found or resolved here
// does not count as a failure.
bool LoadResident(CharaRscLoader* loader, const Resident& r) {
  CharaRscReadInfoTable* reads = &loader->readInfos;
  switch (r.kind) {
    case kResidentHumanTexture: return LoadHumanTextureRsc(reads, r.a);
    case kResidentMotion: return LoadCharaMotionFile(reads, r.a);
    case kResidentMotionPack1278: return LoadMotionPack1278(reads);
    case kResidentSharedRefs: return true;  // taken by the texture managers' own loads
    case kResidentPairOfIds: {
      const int32_t pair = FindPairOfIds(r.a, r.b);
      return pair < 0 || LoadCharaRscPair(reads, pair, r.a, r.b);
    }
    case kResidentWeaponPartPair: {
      const int32_t pair = WeaponPartPairId(r);
      int32_t model = -1;
      int32_t texture = -1;
      if (!ResolveRscPair(GetActorRscTables(), pair, &model, &texture)) return true;
      return LoadCharaRscPair(reads, pair, model, texture);
    }
    case kResidentWeaponRow: return LoadWeaponRscRow(loader, r.a, r.b);
    case kResidentAppearancePair: return LoadAppearancePair(r.a, r.b, reads);
  }
  return false;
}

void ReleaseResidents(CharaRscLoader* loader, int32_t loaderMode, bool teardown) {
  for (const Resident& r : ResidentsOf(loaderMode, teardown)) ReleaseResident(loader, r);
}

}  // namespace

// ---------------------------------------------------- group phases and releases ---

void AdvanceCharaRscGroupPhases(CharaRscLoader* loader, int32_t group) {
  // The range test has to come before groupCounts is indexed with group.
  if (loader == nullptr || group < 0 || group >= CHARA_RSC_GROUP_COUNT) return;
  for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot != nullptr && slot->GetDynamicState() != nullptr) UpdateCharaRscSlotPhases(slot, loader);
  }
}

void ReleaseAllCharaRscSlots(CharaRscLoader* loader) {
  if (loader != nullptr) ReleaseSlotGroups(loader, true);
}

void ReleaseIdleCharaRscSlots(CharaRscLoader* loader) {
  if (loader != nullptr) ReleaseSlotGroups(loader, false);
}

void ReleaseGuardCharaRscSlots(CharaRscLoader* loader) {
  if (loader != nullptr) ReleaseGroup(loader, CHARA_RSC_GROUP_GUARD, true);
}

// Player slots go through ReleasePlayerCharaRscSlot, which is why this group has its own loop and
// is not in ReleaseSlotGroups.
void ReleaseAllPlayerCharaRsc(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_PLAYER]; ++i) {
    if (CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_PLAYER, i)) {
      ReleasePlayerCharaRscSlot(loader, slot);
    }
  }
}

void ReleaseGalleryVordaSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  WaitForCharaRscWalker();
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_GALLERY_VORDA]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_GALLERY_VORDA, i);
    if (slot == nullptr) continue;
    CharaRscHolder** holders = slot->GetDynamicArea();
    if (holders != nullptr) {
      // The actors are marked while the holders still exist; the loop below frees them.
      MarkCharaRscHolderActors(holders, true);
      // Freed through the table, so the characters' holder counts drop too.
      for (int32_t h = 0; h < kCharaRscHolderListMax && holders[h] != nullptr; ++h) {
        FreeCharaRscHolder(loader, holders[h]);
      }
      // The list still points at freed holders, so it is cleared before the slot is released.
      ClearCharaRscHolderList(holders);
    }
    if (CharaRscDemand* demand = slot->GetDynamicState()) demand->flags &= ~kRscDemandNeeded;
    // Clearing both bits and then setting one leaves step 0 with just its load-suppress bit,
    // whatever the state held before; the bits of other steps are not touched.
    slot->ClearState(RscStepsMask(RscStepLoadSuppress(0)) | RscStepsMask(RscStepReleaseSuppress(0)));
    slot->SetState(RscStepsMask(RscStepLoadSuppress(0)));
    ReleaseCharaRscSlot(loader, slot);
    // Reset comes last, since ReleaseCharaRscSlot still works on what the slot holds.
    slot->Reset();
  }
}

// ------------------------------------------------------------- the flush ---

void ReleaseVordaCommonGuardSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  ReleaseGroup(loader, CHARA_RSC_GROUP_GUARD, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_COMMON, true);
  ReleaseGroup(loader, CHARA_RSC_GROUP_VORDA, true);
}

// Runs the side-0 half of a flush. It does not wait for the walker itself, so a caller has to have
// done so, as ReleaseLoaderCharaRscForFlush does.
void ReleaseCharaRscForActorFlush(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  SetActorRscPending(GetActorRscSet(), false);
  SetPassAndMode(loader, 0);
  ReleaseGuardCharaRscSlots(loader);
  ReleaseVordaCommonGuardSlots(loader);
  ReleaseAllPlayerCharaRsc(loader);
}

void ReleaseLoaderCharaRscForFlush() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  WaitForCharaRscWalker();
  // The Guard, Common, Vorda and player slots are released for pass 1 here and again for pass 0
  // inside ReleaseCharaRscForActorFlush. Neither round touches the residents.
  SetPassAndMode(loader, 1);
  ReleaseVordaCommonGuardSlots(loader);
  ReleaseAllPlayerCharaRsc(loader);
  ReleaseCharaRscForActorFlush(loader);
}

// ------------------------------------------ the scene release and tear-down ---

void ResetActorRscSetPending(CharaRscLoader* loader) {
  // Runs the whole side-0 scene release, not just the pending reset. The mode is worked out as an
  // argument, before ReleaseSideZero overwrites it with 6.
  if (loader != nullptr) ReleaseSideZero(loader, false, SceneLoaderMode(loader));
}

// Besides the residents, this releases the slot groups, Guard and Vorda included, and the player
// slots.
void ReleaseResidentCharaRsc(CharaRscLoader* loader) {
  if (loader != nullptr) ReleaseSideZero(loader, true, SceneLoaderMode(loader));
}

namespace {

// The running loader, its walk over, on side 1 in mode 6 with the
// Training, DropWeapon, Arms and Talk groups released; null without one.
CharaRscLoader* BeginSideOneRelease() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return nullptr;
  WaitForCharaRscWalker();
  // From here SceneLoaderMode has to fall back on the actor flags, so those must still describe
  // the scene when the pass-0 release follows.
  SetPassAndMode(loader, 1);
  UpdateCharaRscSlots(loader);
  UpdateCharaRscSlotGroupB(loader);
  ReleaseArmsSlotSteps(loader);
  UpdateCharaRscSlotGroupC(loader);
  return loader;
}

}  // namespace

// The actors are destroyed before the loader's resources are released, and that part runs even
// without a loader.
void ReleaseAllActorRsc() {
  if (ActorManager* manager = GetActorManager()) {
    ClearAllPairs(&manager->pairs);
    StopActorRscRelease(&manager->releaseQueue);
    manager->workMemory.active = 0;
    ProcessDeferredDeletions(manager);
    DestroyAllActors(manager);
  }
  CharaRscLoader* loader = BeginSideOneRelease();
  if (loader == nullptr) return;
  ReleaseAllCharaRscSlots(loader);
  ReleaseAllPlayerCharaRsc(loader);
  // Switches the loader to pass 0, goes through the groups and player slots again and ends with
  // the residents.
  ReleaseResidentCharaRsc(loader);
}

// Unlike ReleaseAllActorRsc, this leaves the actors and the Guard and Vorda slots alone. The
// residents do go, in the pass-0 step.
void FlushCharaRscLoader() {
  CharaRscLoader* loader = BeginSideOneRelease();
  if (loader == nullptr) return;
  ReleaseIdleCharaRscSlots(loader);
  ResetActorRscSetPending(loader);
}

// ------------------------------------------------ the resident resources ---

void ReleaseCharaRscResidents(CharaRscLoader* loader, bool teardown) {
  if (loader != nullptr) ReleaseResidents(loader, SceneLoaderMode(loader), teardown);
}

bool LoadCharaRscResidents(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  // Both releases' lists, each resident once: the scene release and the
  // tear-down differ in places, and whichever runs finds its own loaded.
  // The edit screens (flag 0x8 alone) are only ever torn down, so the scene
  // release's battle list is not theirs.
  const int32_t mode = SceneLoaderMode(loader);
  std::vector<Resident> all = ResidentsOf(mode, true);
  const bool editOnly = TestActorFlags(kActorModeEditGallery) && !TestActorFlags(kActorModeGallery);
  if (!editOnly) {
    // A release lowers a count once, so a resident in both lists must be loaded once. In the
    // gallery without the event flag, motion 415 is such a one, and the 9 tear-down and 11 scene
    // records merge into 14.
    for (const Resident& r : ResidentsOf(mode, false)) {
      if (std::find(all.begin(), all.end(), r) == all.end()) all.push_back(r);
    }
  }
  bool ok = true;
  // LoadResident stands before && so that it runs for the remaining records even after one has
  // failed.
  for (const Resident& r : all) ok = LoadResident(loader, r) && ok;
  return ok;
}

void LoadResidentCharaRsc(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  loader->pass = 0;
  LoadCharaRscResidents(loader);
  LoadAllPlayerCharaRscNow(loader);
  LoadAllCharaRscNow(loader);
  LoadTalkMotions(loader);
  LoadArmsGroupRsc(loader);
  // The pending flag is raised last, after the loads above; ReleaseSideZero clears it before it
  // frees anything.
  SetActorRscPending(GetActorRscSet(), true);
}

void LoadSceneCharaRscNow() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  // The slots have to be set up before the loads below walk them; side 0 is loaded first, then
  // pass 1.
  SetUpSceneCharaRscSlots(loader);
  LoadResidentCharaRsc(loader);
  LoadSceneCharaRscPass1(loader, false);
}

bool FinishActorRscSetLoads(ActorRscSet* set) {
  if (set == nullptr) return false;
  // Creation runs first and is kept in a variable: written after && it would be skipped while the
  // set is not yet loaded. A true answer needs both.
  const bool created = CreatePendingRscEntries(set);
  return IsActorRscSetLoaded(set) && created;
}

void InstallCharaRscReleaseServices(ActorServices* services) {
  // The loader is looked up when the service is called, so this can be installed before a loader
  // exists.
  if (services != nullptr) services->releaseCharaRscForFlush = [] { ReleaseLoaderCharaRscForFlush(); };
}
