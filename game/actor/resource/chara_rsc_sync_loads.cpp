/*
 * Fills character resource slots and loads them on the calling thread by running the slot handlers
 * directly. Set-up functions first mark which steps a slot wants and on which side they lie; the
 * group loads then walk a group's active slots and stop at the first failure. Scene entry points
 * set the loader's pass, which selects the side, before they call those loads. A part loader that
 * fails midway gives back the parts it had already taken. The last function works on the candidate
 * list instead, posting requests and completing them at once, and leaves a batch in flight alone.
 */
#include "game/actor/resource/chara_rsc_sync_loads.h"

#include <algorithm>
#include <iterator>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_loads.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_release.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/content_availability.h"

namespace {

// Last valid ids, inclusive: the range checks below accept these values themselves.
constexpr int32_t kLastModelId = 21246;
constexpr int32_t kLastTextureId = 43782;
constexpr int32_t kLastSyncEditIndex = 1199;
constexpr int32_t kLastItemToAssign = 22;
constexpr int32_t kTalkPartnerWeaponType = 80;
constexpr float kFreshLoadScoreLimit = 5000.0f;

CharaRscReadInfoTable* Reads(CharaRscLoader* loader) { return &loader->readInfos; }

// Holds the loader's lock for a scope (see EnterCharaRscLoaderLock).
class SyncLoaderLock {
 public:
  // The critical section that the enter call answers is kept, so that the leave call gets the same
  // one at the end of the scope.
  explicit SyncLoaderLock(CharaRscLoader* loader) : lock_(EnterCharaRscLoaderLock(loader)) {}
  ~SyncLoaderLock() { LeaveCharaRscLoaderLock(lock_); }
  // Not copyable: a second holder of the same pointer would leave the lock twice.
  SyncLoaderLock(const SyncLoaderLock&) = delete;
  SyncLoaderLock& operator=(const SyncLoaderLock&) = delete;

 private:
  hxgl::CDX9CriticalSection* lock_;
};

// Loads the groups in the order given. A failure leaves the groups before it loaded and the later
// ones untried.
bool LoadGroups(CharaRscLoader* loader, std::initializer_list<int32_t> groups) {
  for (int32_t group : groups) {
    if (!LoadGroupCharaRscNow(loader, group)) return false;
  }
  return true;
}

// Slot 0 whether active or not, since the set-up must reach a slot that wants nothing yet. Null
// when the Talk group is empty.
CActTalkRscInfo* TalkSlot(CharaRscLoader* loader) {
  return static_cast<CActTalkRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_TALK, 0));
}

// An edit officer's part textures (its accessory's, per part type, and its
// five extra parts) are made anew in the texture sets its part pairs
// brought (`targets`, by part type). They take no read mark and no list
// entry, so there is nothing to give back; one whose file cannot be read
// leaves its part without it, as on the composed path.
void RebuildEditOfficerPartTextures(int32_t editIndex, const int32_t* targets) {
  int32_t accessories[kActRscPartTypeCount];
  int32_t extras[kActRscEditExtraCount];
  // Fills both id lists from the edit index; `targets` then says which texture set each part type
  // is written to, with -1 for a type that no part supplied.
  GetEditPartTextureIds(editIndex, false, accessories, extras);
  RebuildPartTextures5(extras, targets);
  RebuildPartTextures14(targets, accessories);
}

// Walks the pending requests through the loader's own walker and completes
// them without the completion's marks, as the synchronous paths do.
void WalkAndCompleteNow(CharaRscLoader* loader) {
  // The walk comes first, so that the completion finds the requests already carried out. Without a
  // walker only the completion runs.
  if (loader->ops.runRequests != nullptr) loader->ops.runRequests(loader);
  CompleteCharaRscRequests(loader, true);
}

}  // namespace

// ---------------------------------------------------------- the part loads ---

bool LoadEditModelParts(const int32_t* partRows, int32_t editIndex, CharaRscLoader* loader, int32_t count,
                        const int32_t* costumes) {
  // A missing loader is a failure here, whereas the composed parts and the group loads answer true
  // for it.
  if (loader == nullptr || partRows == nullptr || costumes == nullptr) return false;
  CharaRscReadInfoTable* reads = Reads(loader);
  int32_t targets[kActRscPartTypeCount];
  // Types that no row covers stay -1, so the rebuild below can tell them from real texture sets.
  std::fill(std::begin(targets), std::end(targets), -1);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = partRows[i];
    const int32_t costume = costumes[i];
    int32_t model = -1;
    int32_t texture = -1;
    const int32_t pair = LookupCharaRscPairIds(row, editIndex, costume, &model, &texture);
    bool ok = LoadCharaRscPair(reads, pair, model, texture);
    // Rig data is only tried once the pair is held, so a failed pair never has rig data to give
    // back.
    if (ok && InRange(row, 1049, 1058) &&
        !AcquireRigData(LookupCharaRscTable(row, editIndex, costume, false), GetRigDataArea())) {
      // The part holds its pair but no rig data: the pair goes back alone,
      // the earlier parts with theirs below.
      if (InRange(pair, 0, kLastPair)) ReleaseCharaRscPair(texture, reads, model, editIndex);
      ok = false;
    }
    if (!ok) {
      // Passing `i` as the count releases parts 0 to i-1. If part 3 fails, parts 0, 1 and 2 go
      // back here; part 3 either never got its pair or gave it back just above.
      ReleaseEditModelParts(costumes, partRows, i, reads, editIndex);
      return false;
    }
    // A part whose row names one of the shared effect textures shows it in
    // its own texture set, as the appearance pair and the composed parts do.
    const int32_t shared = GetPartSharedTextureId(editIndex, row);
    if (InRange(texture, 0, kLastTextureId) && InRange(shared, 6819, 6821)) {
      BindSharedCharaTexture(texture, GetActorRscSet(), shared);
    }
    // Targets are indexed by the row's category, not by the part's position. When two rows share a
    // category, the later one's texture is kept.
    const int32_t type = GetCategoryOfId(row);
    if (type >= 0 && type < kActRscPartTypeCount) targets[type] = texture;
  }
  // Runs after the loop because it needs the targets of all parts. An edit index of -1 or 1200
  // skips it, and the parts keep their own textures.
  if (InRange(editIndex, 0, kLastSyncEditIndex)) RebuildEditOfficerPartTextures(editIndex, targets);
  return true;
}

bool LoadComposedCharaParts(const int32_t* pairs, const int32_t* extraIds, CharaRscLoader* loader,
                            const int32_t* models, int32_t count, const int32_t* textures,
                            const int32_t* partTextures5, const int32_t* partTextures14) {
  // Nothing to load counts as success. A count above the number of part types is cut down to it,
  // which bounds the reads of the arrays.
  if (loader == nullptr || count <= 0) return true;
  if (count > kActRscPartTypeCount) count = kActRscPartTypeCount;
  CharaRscReadInfoTable* reads = Reads(loader);
  for (int32_t i = 0; i < count; ++i) {
    // A part with an id out of range is skipped, not failed: an officer may lack that part, and
    // the remaining ones still load.
    if (!InRange(textures[i], 0, kLastTextureId) || !InRange(models[i], 0, kLastModelId) ||
        !InRange(pairs[i], 0, kLastPair)) {
      continue;
    }
    // Each part's record begins with part 0's model and texture, so the whole set shares one
    // owner. For part 2 it is {models[0], textures[0], models[2], textures[2], -1}.
    const CharaRscPartRecord record{models[0], textures[0], models[i], textures[i], -1};
    if (!LoadOwnedCharaRscPair(reads, i, pairs[i], record)) {
      ReleaseComposedParts(reads, pairs, models, textures, i);
      return false;
    }
    if (InRange(extraIds[i], 6819, 6821)) BindSharedCharaTexture(textures[i], GetActorRscSet(), extraIds[i]);
    // With the rig data refused, this part holds only its pair. That goes back alone first, then
    // the earlier parts go back through the composed release, which is told to stop before `i`.
    if (IsComposedRigModel(models[i]) && !AcquireRigData(models[i], GetRigDataArea())) {
      ReleaseCharaRscPair(textures[i], reads, models[i], -1);
      ReleaseComposedParts(reads, pairs, models, textures, i);
      return false;
    }
  }
  // A part texture that could not be had leaves its part without it; the
  // release skips ids it does not find marked.
  LoadPartTextures5(reads, partTextures5, textures);
  // The results of both part texture loads are ignored, so a missing part texture does not turn
  // the answer to false.
  LoadPartTextures14(textures, reads, partTextures14);
  return true;
}

bool LoadArmsGroupRsc(CharaRscLoader* loader) {
  if (loader == nullptr) return true;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_ARMS]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_ARMS, i);
    if (slot != nullptr && !LoadArmsCharaRscSlot(loader, slot)) return false;
  }
  return true;
}

bool LoadTalkMotions(CharaRscLoader* loader) {
  if (loader == nullptr) return true;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_TALK]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_TALK, i);
    if (slot != nullptr && !LoadTalkCharaRscSlot(loader, slot)) return false;
  }
  return true;
}

// --------------------------------------------------------- the group loads ---

bool LoadGroupCharaRscNow(CharaRscLoader* loader, int32_t group) {
  // A group outside the table answers true, as a group without active slots does, so callers can't
  // tell either from a real load.
  if (loader == nullptr || !InRange(group, 0, CHARA_RSC_GROUP_COUNT - 1)) return true;
  for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot != nullptr && !LoadCharaRscSlotOfKind(loader, slot)) return false;
  }
  return true;
}

bool LoadAllPlayerCharaRscNow(CharaRscLoader* loader) { return LoadGroupCharaRscNow(loader, CHARA_RSC_GROUP_PLAYER); }

bool LoadAllCharaRscNow(CharaRscLoader* loader) {
  // Player is not in this list; callers that need the players load that group separately.
  return LoadGroups(loader, {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_GUARD,
                             CHARA_RSC_GROUP_ZAKO, CHARA_RSC_GROUP_RANDOM, CHARA_RSC_GROUP_ANIMAL,
                             CHARA_RSC_GROUP_ITEM});
}

bool LoadOfficerCharaRscNow(CharaRscLoader* loader) {
  return LoadGroups(loader, {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_GUARD});
}

bool LoadCommonCharaRscNow(CharaRscLoader* loader) {
  return LoadGroups(loader, {CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_ZAKO, CHARA_RSC_GROUP_RANDOM,
                             CHARA_RSC_GROUP_ANIMAL, CHARA_RSC_GROUP_ITEM});
}

void PrepareCharaRscAnimalSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_ANIMAL]; ++i) {
    auto* slot = static_cast<CActAnimalRscInfo*>(GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_ANIMAL, i));
    if (slot == nullptr) continue;
    CharaRscDemand& demand = slot->state;
    // An enabled character code is tested first and wins over use by a player: such a slot is
    // needed at level 9 but gets no step bits here.
    if (IsCharaCodeEnabled(slot->animalIndex)) {
      demand.flags |= kRscDemandNeeded;
      demand.level = 9;
    } else if (IsCharaRscAnimalInUse(slot)) {
      demand.flags |= kRscDemandNeeded;
      // Group 4 sets the release-suppress bits of steps 0 to 8, which keeps an animal in use from
      // losing its resources.
      SetCharaRscStepBits(4, slot);
      demand.level = 9;
    } else {
      // Group 3 sets the load-suppress bits of the same steps, so an animal nobody needs is not
      // loaded.
      SetCharaRscStepBits(3, slot);
      demand.level = 0;
    }
    demand.score = 0.0f;
  }
}

bool LoadAnimalCharaRscNow(CharaRscLoader* loader) {
  // The demand must be settled before the group load, because the suppress bits it sets decide
  // which animals load.
  PrepareCharaRscAnimalSlots(loader);
  return LoadGroupCharaRscNow(loader, CHARA_RSC_GROUP_ANIMAL);
}

bool LoadTalkPartnerCharaRscNow(CharaRscLoader* loader) {
  // Any other loader mode is a success without work: no partner is requested and the Zako group is
  // not loaded.
  if (loader == nullptr || loader->mode != 0) return true;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_PLAYER]; ++i) {
    if (CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_PLAYER, i)) {
      RequestTalkPartnerRsc(slot, loader);
    }
  }
  for (int32_t group : {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_GUARD}) {
    for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
      CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
      // Players request a partner whatever they carry; officers do so only with this weapon type.
      // The answer of the function is that of the Zako load alone.
      if (slot != nullptr && slot->GetWeaponType() == kTalkPartnerWeaponType) RequestTalkPartnerRsc(slot, loader);
    }
  }
  return LoadGroupCharaRscNow(loader, CHARA_RSC_GROUP_ZAKO);
}

// ------------------------------------------------------------- slot set-up ---

void PreparePlayerRscInfo(int32_t charaId, CharaRscLoader* loader) {
  if (loader == nullptr || (charaId != kCharaRscPlayer0 && charaId != kCharaRscPlayer1)) return;
  // The id gives the slot index: 2309 - 2308 = 1 for the second player.
  const int32_t player = charaId - kCharaRscPlayer0;
  auto* slot = static_cast<CActPlayerRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_PLAYER, player));
  if (slot == nullptr) return;
  slot->charaId = charaId;
  // As the weapon check reads them, so a prepared slot compares equal.
  ReadCharaRscPlayerWeapons(player, slot->weaponTypes, slot->weaponIds);
  const CharacterRecord* row = CharaRow(charaId);
  slot->costume = GetAvailableCostume(row);
  MarkRscInfoWantedSteps(loader, slot);
  SetRscInfoSideBits(slot);
  // Three cases: an edit row takes the alternative model path and weapon sets, a row built from
  // parts takes only the path, and a row whose whole model comes from its appearance takes
  // neither.
  if (RowIsEdit(row)) {
    slot->SetState(kRscAltModelPath | kRscWeaponSets);
  } else if (!RowWholeFromAppearance(row)) {
    // Built from its parts.
    slot->SetState(kRscAltModelPath);
  }
  // Steps 9, 10 and 11 (the previous motions, weapons and costume) follow
  // steps 1, 2 and 0.
  constexpr int32_t kFollows[3][2] = {{9, 1}, {10, 2}, {11, 0}};
  // Must run after the wanted and side bits are set above, since it copies them. If step 1 is
  // wanted and lies on side 1, step 9 gets both bits. Bits are only added, so a follower keeps one
  // its source lacks.
  for (const auto& f : kFollows) {
    if (slot->TestState(RscStepWanted(f[1]))) slot->SetState(RscStepWanted(f[0]));
    if (slot->TestState(RscStepSide(f[1]))) slot->SetState(RscStepSide(f[0]));
  }
}

void RequestTalkMotions(CharaRscLoader* loader) {
  CActTalkRscInfo* slot = loader != nullptr ? TalkSlot(loader) : nullptr;
  if (slot == nullptr) return;
  // Mode 7 returns early: the step gets no side bit and the demand flags stay as they are.
  if (loader->mode == 7) {
    slot->SetState(RscStepWanted(1));
    for (auto& flag : loader->talkFlags) flag.store(1);
    return;
  }
  slot->SetState(RscStepWanted(1) | RscStepSide(1));
  slot->state.flags |= 1u << 3;
}

int32_t RequestTalkCharaRsc(CharaRscLoader* loader) {
  if (loader == nullptr) return 2;
  // Modes 0 and 1 differ in the pending mode they ask for, 2 or 3. Mode 2 only confirms its
  // pending mode without asking for the motions again. Mode 7 takes a talk only while game mode
  // flag 0x1000 is set.
  switch (loader->mode) {
    case 0:
      loader->pendingMode = 2;
      RequestTalkMotions(loader);
      return 1;
    case 1:
      loader->pendingMode = 3;
      RequestTalkMotions(loader);
      return 1;
    case 2:
      loader->pendingMode = 2;
      return 1;
    case 7:
      if (!TestGameModeFlags(0x1000, 0)) return 2;
      // A repeated request in mode 7 changes nothing, so the talk flags are not all set again on
      // each call.
      if (loader->pendingMode != 2) {
        loader->pendingMode = 2;
        RequestTalkMotions(loader);
      }
      return 1;
    default:
      return 2;
  }
}

int32_t RequestTalkCharaRsc() { return RequestTalkCharaRsc(GetCharaRscLoader()); }

void AssignItemSlot(CharaRscLoader* loader, int32_t itemId) {
  if (loader == nullptr) return;
  CActItemRscInfo* free = nullptr;
  for (uint32_t i = 0; i < loader->groupCounts[CHARA_RSC_GROUP_ITEM]; ++i) {
    auto* slot = static_cast<CActItemRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_ITEM, i));
    if (slot == nullptr) continue;
    // The search goes on past the first free slot, because a later one may already hold the item.
    // With slot 0 free and slot 1 holding item 5, asking for item 5 returns at slot 1 and slot 0
    // stays free, so no item takes two slots.
    if (slot->IsValid()) {
      if (slot->HoldsItem(itemId)) return;
    } else if (free == nullptr) {
      free = slot;
    }
  }
  if (free == nullptr) return;
  free->itemId = itemId;
  free->SetState(RscStepWanted(5));
}

void AssignAllItemSlots(CharaRscLoader* loader) {
  for (int32_t item = 0; item <= kLastItemToAssign; ++item) AssignItemSlot(loader, item);
}

void AssignAllItemSlots() { AssignAllItemSlots(GetCharaRscLoader()); }

// ------------------------------------------------------- scene entry points ---


void LoadSceneCharaRscPass0(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // Built before the lock and so destroyed after it: the lock is left while the busy scope still
  // stands.
  CharaRscSyncLoadScope busy(loader);
  SyncLoaderLock hold(loader);
  ActorRscSet* set = GetActorRscSet();
  // Must precede the loads, which work on the side this pass names.
  loader->pass = 0;
  if (set != nullptr) SetActorRscPending(set, false);
  // The answers are not checked, so a failed player load does not keep the officers or the talk
  // partners from being tried.
  LoadAllPlayerCharaRscNow(loader);
  LoadOfficerCharaRscNow(loader);
  LoadTalkPartnerCharaRscNow(loader);
  FinishActorRscSetLoads(set);
  if (set != nullptr) SetActorRscPending(set, true);
}

void SetUpSceneCharaRscSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // The first matching flag decides. With 0x1000 set beside the battle flag, animals are assigned
  // but items are not.
  if (TestActorFlags(0x1000)) {
    AssignInitialCharaRscAnimals(loader);
  } else if (TestActorFlags(kActorModeBattle)) {
    AssignAllItemSlots(loader);
    AssignInitialCharaRscAnimals(loader);
  } else if (TestActorFlags(kActorModeEvent)) {
    RequestTalkMotions(loader);
  } else if (TestActorFlags(kActorModeGallery | kActorModeEditGallery)) {
    AssignInitialCharaRscAnimals(loader);
  }
}

void SetUpMenuSceneCharaRscSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // A talk scene turns the event case around: with the event flag and game mode flag 0x1000 both
  // set, the talk motions are passed over and the last branch assigns animals.
  const bool talkScene = TestGameModeFlags(0x1000, 0);
  if (TestActorFlags(0x1000)) {
    AssignInitialCharaRscAnimals(loader);
  } else if (TestActorFlags(kActorModeBattle)) {
    AssignAllItemSlots(loader);
    AssignInitialCharaRscAnimals(loader);
  } else if (TestActorFlags(kActorModeEvent) && !talkScene) {
    RequestTalkMotions(loader);
  } else if (TestActorFlags(kActorModeGallery) || talkScene) {
    AssignInitialCharaRscAnimals(loader);
  }
}

void LoadSceneCharaRscPass1(CharaRscLoader* loader, bool menu) {
  if (loader == nullptr) return;
  // Set before any load for the same reason as in pass 0. This function takes no lock, and a
  // failed load does not stop the ones after it.
  loader->pass = 1;
  if (!menu) LoadAllPlayerCharaRscNow(loader);
  LoadTalkMotions(loader);
  LoadArmsGroupRsc(loader);
  if (!menu) LoadAnimalCharaRscNow(loader);
}

void LoadMenuSceneCharaRscNow() {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  // Slots are filled first, since the loads that follow skip inactive ones.
  SetUpMenuSceneCharaRscSlots(loader);
  LoadResidentCharaRsc(loader);
  LoadSceneCharaRscPass1(loader, true);
}

void ReloadPlayerCharaRscNow(CharaRscLoader* loader, int32_t player) {
  if (loader == nullptr) return;
  // As the player's own synchronous load: a batch in flight is completed
  // here first and the loader job that would walk it is dropped (this runs
  // on reader 0, so that job cannot be running).
  CancelCharaRscJobForSyncLoad(loader);
  CharaRscSyncLoadScope busy(loader);
  SyncLoaderLock hold(loader);
  if (!InRange(loader->state.load(std::memory_order_relaxed), 0, 3)) return;  // stopped meanwhile
  CompleteCharaRscBatchForSyncLoad(loader);
  auto* slot = static_cast<CActPlayerRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_PLAYER, player));
  if (slot == nullptr || !slot->IsValid()) return;  // no player there: nothing to load again
  ActorBattlePlayerRecord record;
  const int32_t actor = GetActorServices().battlePlayerRecord(player, &record) ? record.actor : -1;
  // The actor lets go of its model before the slot releases the resources that model was made
  // from.
  if (CActDataBase* data = ActorAtIndex(GetActorManager(), actor)) data->GetModel()->DropModel();
  // A suppressed release would leave step 0 loaded and the old costume in place. The bit is lifted
  // for this release only and put back after the load if it was set.
  const bool suppressed = slot->TestState(RscStepReleaseSuppress(0));
  slot->ClearState(RscStepReleaseSuppress(0));
  ReleasePlayerCharaRscSlot(loader, slot);
  // The record is brought up to date before the costume is read from the character's row; the
  // other way round the slot would load the former costume.
  GetActorServices().syncPlayerCharaRecord(player);
  slot->costume = GetAvailableCostume(CharaRow(slot->charaId));
  LoadPlayerCharaRscSlot(loader, slot);
  if (suppressed) slot->SetState(RscStepReleaseSuppress(0));
  // The next frame completes as after a job: state 3 with its job done; that
  // completion, on the scene thread, marks the actor reloaded.
  if (InRange(player, 0, 1)) loader->reloadActors[player] = actor;
  // Comes last, once the slot is loaded and the actor to mark is stored, because the next frame
  // acts on this state. It is set even when the load failed.
  SetCharaRscJobDoneState(loader);
}

// ------------------------------------------------------ the synchronous pass ---

void LoadCharaRscNow(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // A batch in flight (states 2 and 3) is the loader job's: its requests
  // are neither walked nor freed here.
  const int32_t state = loader->state.load(std::memory_order_relaxed);
  if (state != 0 && state != 1) return;
  loader->pass = 1;
  LoadAllPlayerCharaRscNow(loader);
  // The animals' demand and the guards' marks are set before the candidates are gathered below.
  PrepareCharaRscAnimalSlots(loader);
  MarkCharaRscGuards(loader);
  // A reference, not a copy: both branches read the list as the latest pass preparation left it.
  const CharaRscCandidateList& list = loader->candidates;
  if (loader->mode == 0 && loader->pendingMode == 4) {
    PrepareCharaRscPass(loader);
    for (uint32_t i = 0; i < list.count; ++i) {
      CActRscInfoBase* slot = list.cells[i];
      const CharaRscDemand* demand = slot->GetDynamicState();
      uint32_t lifted = 0;
      // Lifted before the test, since suppressed steps would not count as wanted. Every way out
      // that posts nothing puts the bits back; a posted slot keeps them lifted.
      LiftCharaRscLoadSuppress(slot, &lifted);
      // A score of exactly 5000 is already too far. A slot without demand skips the score test and
      // can still load here.
      if (!WantsCharaRscLoad(slot, loader->pass) || (demand != nullptr && demand->score >= kFreshLoadScoreLimit)) {
        RestoreCharaRscLoadSuppress(slot, lifted);
        continue;
      }
      // Without a fit test nothing fits. The first slot that does not fit ends the loop, so a
      // smaller one further down the list is not tried in its place.
      const bool fits = loader->ops.canLoad != nullptr && loader->ops.canLoad(loader, slot);
      if (!fits) {
        RestoreCharaRscLoadSuppress(slot, lifted);
        break;
      }
      if (PostCharaRscRequest(loader, slot, CHARA_RSC_REQUEST_LOAD)) {
        // Each load is completed before the next candidate is tested, so the fit test sees what
        // this one took.
        WalkAndCompleteNow(loader);
      } else {
        RestoreCharaRscLoadSuppress(slot, lifted);
      }
    }
  }
  const bool talkScene = TestGameModeFlags(0x1000, 0);
  // Mode 7 needs the talk scene flag and mode 0 needs it clear; other modes skip this branch.
  const bool talkMode = (loader->mode == 7 && talkScene) || (loader->mode == 0 && !talkScene);
  if (talkMode && InRange(loader->pendingMode, 1, 3)) {
    PrepareCharaRscPass(loader);
    bool lastPosted = false;
    for (uint32_t i = 0; i < list.count; ++i) {
      CActRscInfoBase* slot = list.cells[i];
      const CharaRscDemand* demand = slot->GetDynamicState();
      // Level 8 or 9 qualifies, 7 does not unless the watch flag is set. Unlike in the branch
      // above, a slot without demand is passed over.
      const bool marked = demand != nullptr && (demand->level > 7 || (demand->flags & kRscDemandWatchMarks) != 0);
      if (!marked || !WantsCharaRscLoad(slot, loader->pass)) continue;
      lastPosted = PostCharaRscRequest(loader, slot, CHARA_RSC_REQUEST_LOAD);
      // Requests gather until one is refused. The waiting ones are then carried out to make room
      // and the slot is posted once more; a second refusal drops it for this call.
      if (!lastPosted) {
        WalkAndCompleteNow(loader);
        lastPosted = PostCharaRscRequest(loader, slot, CHARA_RSC_REQUEST_LOAD);
      }
    }
    // Completes what was posted since the last walk. If the final attempt was refused twice, the
    // walk before its retry has already emptied the queue, so nothing is left to do.
    if (lastPosted) WalkAndCompleteNow(loader);
    if (loader->mode == 7) PrepareCharaRscPass(loader);
  }
}
