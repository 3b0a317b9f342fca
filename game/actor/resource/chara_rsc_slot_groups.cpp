/*
 * Holds the character-resource loader's slot groups and the table of who claims each slot, and
 * decides from them which slots should load or release. A claim is a CharaRscHolder record in the
 * loader's table, and a slot's holder list points at such records. For a ranked slot,
 * ComputeCharaRscDemand reads the holders into a level, a score and a needed flag,
 * UpdateCharaRscSlotPhases turns the flags into per-step suppress bits, and
 * InsertCharaRscCandidate sorts the slot by level, in that order. The step predicates then answer
 * from the slot's state word what a pass may load or release. Edit-officer comparison, id swaps
 * and marks on actors work on the same slots and holders.
 */
#include "game/actor/resource/chara_rsc_slot_groups.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/weapon_record.h"

// Sections: groups, holder table, holder lists, step predicates, demand and
// candidates, edit-officer derivations, group operations, marks.

namespace {

constexpr uint32_t kActorModeSecondGuards = 0x20;
// A DropWeapon slot is bound while its value lies in 0..82; any other value, such as -1, means
// that no drop record uses it.
constexpr int32_t kDropRecordLast = 82;
constexpr int32_t kAnimalLast = 279;

// Indexes through the typed array because the slot types of the groups differ: stepping a base
// pointer would use the base's size. An index past the array gives null, and so does a negative
// int, which turns into a huge unsigned value on the way in.
template <typename Info>
Info* SlotAt(Info* array, uint32_t i) {
  return array != nullptr && i < GetActRscInfoArrayCount(array) ? &array[i] : nullptr;
}

// Calls fn(slot) for every active slot of one typed group array.
template <typename Info, typename Fn>
void ForActive(Info* array, Fn fn) {
  // The count is read once and the walk goes by index, so fn may reset the slot it is given, as
  // SettleCharaRscDropWeapons does.
  const uint32_t count = GetActRscInfoArrayCount(array);
  for (uint32_t i = 0; i < count; ++i) {
    if (array[i].IsValid()) fn(&array[i]);
  }
}

// A group of count 0 succeeds whatever the pointer is; for any other count a null array is the
// failure.
template <typename Info>
bool AllocateGroup(Info** array, uint32_t count) {
  *array = NewActRscInfoArray<Info>(count);
  return count == 0 || *array != nullptr;
}

// Resets each slot before its array is deleted, going by the array's own count rather than the
// loader's groupCounts, then clears the caller's pointer so that the group no longer names freed
// memory.
template <typename Info>
void FreeGroup(Info** array) {
  const uint32_t count = GetActRscInfoArrayCount(*array);
  for (uint32_t i = 0; i < count; ++i) (*array)[i].Reset();
  DeleteActRscInfoArray(*array);
  *array = nullptr;
}

// Null means that there is no slot or that its type has no dynamic state; callers treat that as no
// demand.
CharaRscDemand* DemandOf(CActRscInfoBase* slot) { return slot != nullptr ? slot->GetDynamicState() : nullptr; }

uint64_t Steps(uint64_t stepZeroBit) { return RscStepsMask(stepZeroBit); }

// Clears a slot's holders and rewrites its suppress bits as a slot that no
// longer wants anything: every load suppressed, no release suppressed.
void DropSlotHolders(CActRscInfoDynamic* slot) {
  // This also wipes the holder records in the loader's table, not just the slot's pointers to
  // them. With every load suppressed and no release suppressed, the wanted steps that are done
  // become due for release.
  ClearCharaRscHolderList(slot->holders);
  slot->state.flags &= ~kRscDemandNeeded;
  slot->ClearState(Steps(RscStepLoadSuppress(0)) | Steps(RscStepReleaseSuppress(0)));
  slot->SetState(Steps(RscStepLoadSuppress(0)));
}

}  // namespace

// ----------------------------------------------------------------- groups ---

CActRscInfoBase* GetCharaRscGroupSlot(const CharaRscLoader* loader, int32_t group, uint32_t i) {
  if (loader == nullptr) return nullptr;
  const CharaRscSlotGroups& g = loader->groups;
  // Each case keeps the array's own type until the element is picked. A new group needs its case
  // here, or lookups by group number will answer null for it.
  switch (group) {
    case CHARA_RSC_GROUP_PLAYER: return SlotAt(g.player, i);
    case CHARA_RSC_GROUP_VORDA: return SlotAt(g.vorda, i);
    case CHARA_RSC_GROUP_GALLERY_VORDA: return SlotAt(g.galleryVorda, i);
    case CHARA_RSC_GROUP_GALLERY_ZAKO: return SlotAt(g.galleryZako, i);
    case CHARA_RSC_GROUP_COMMON: return SlotAt(g.common, i);
    case CHARA_RSC_GROUP_ZAKO: return SlotAt(g.zako, i);
    case CHARA_RSC_GROUP_RANDOM: return SlotAt(g.random, i);
    case CHARA_RSC_GROUP_ANIMAL: return SlotAt(g.animal, i);
    case CHARA_RSC_GROUP_ARMS: return SlotAt(g.arms, i);
    case CHARA_RSC_GROUP_ITEM: return SlotAt(g.item, i);
    case CHARA_RSC_GROUP_TALK: return SlotAt(g.talk, i);
    case CHARA_RSC_GROUP_DROP_WEAPON: return SlotAt(g.dropWeapon, i);
    case CHARA_RSC_GROUP_TRAINING: return SlotAt(g.training, i);
    case CHARA_RSC_GROUP_GUARD: return SlotAt(g.guard, i);
    default: return nullptr;
  }
}

// Filters out free slots, so a result always has a valid character or item in it; use
// GetCharaRscGroupSlot to reach free ones.
CActRscInfoBase* GetActiveCharaRscSlot(const CharaRscLoader* loader, int32_t group, uint32_t i) {
  CActRscInfoBase* slot = GetCharaRscGroupSlot(loader, group, i);
  return slot != nullptr && slot->IsValid() ? slot : nullptr;
}

// The whole group is searched for a match before a free slot is offered, so a free slot that lies
// ahead of the match cannot lead to a second claim of the same resource. The caller must test
// IsValid to tell a match from a free slot. Null means the group is full or the arguments are bad.
CActRscInfoBase* FindCharaRscGroupSlot(const CharaRscLoader* loader, int32_t group, int32_t id, int32_t key) {
  if (loader == nullptr || group < 0 || group >= CHARA_RSC_GROUP_COUNT) return nullptr;
  CActRscInfoBase* freeSlot = nullptr;
  for (uint32_t i = 0; i < loader->groupCounts[group]; ++i) {
    CActRscInfoBase* slot = GetCharaRscGroupSlot(loader, group, i);
    // groupCounts may exceed the array, for instance after a failed allocation; such indexes are
    // passed over.
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      if (slot->Matches(id, key)) return slot;
    } else if (freeSlot == nullptr) {
      freeSlot = slot;
    }
  }
  return freeSlot;
}

// Sizes come from groupCounts, which must be set beforehand. On false, the arrays that were made
// stay in the loader until FreeCharaRscGroups.
bool AllocateCharaRscGroups(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  CharaRscSlotGroups& g = loader->groups;
  const uint32_t* n = loader->groupCounts;
  bool ok = AllocateGroup(&g.player, n[CHARA_RSC_GROUP_PLAYER]);
  // The allocation stands left of && so that it still runs after an earlier group has failed; with
  // ok first, the later groups would be skipped and their pointers left unset.
  ok = AllocateGroup(&g.vorda, n[CHARA_RSC_GROUP_VORDA]) && ok;
  ok = AllocateGroup(&g.galleryVorda, n[CHARA_RSC_GROUP_GALLERY_VORDA]) && ok;
  ok = AllocateGroup(&g.galleryZako, n[CHARA_RSC_GROUP_GALLERY_ZAKO]) && ok;
  ok = AllocateGroup(&g.common, n[CHARA_RSC_GROUP_COMMON]) && ok;
  ok = AllocateGroup(&g.zako, n[CHARA_RSC_GROUP_ZAKO]) && ok;
  ok = AllocateGroup(&g.random, n[CHARA_RSC_GROUP_RANDOM]) && ok;
  ok = AllocateGroup(&g.animal, n[CHARA_RSC_GROUP_ANIMAL]) && ok;
  ok = AllocateGroup(&g.arms, n[CHARA_RSC_GROUP_ARMS]) && ok;
  ok = AllocateGroup(&g.item, n[CHARA_RSC_GROUP_ITEM]) && ok;
  ok = AllocateGroup(&g.talk, n[CHARA_RSC_GROUP_TALK]) && ok;
  ok = AllocateGroup(&g.dropWeapon, n[CHARA_RSC_GROUP_DROP_WEAPON]) && ok;
  ok = AllocateGroup(&g.training, n[CHARA_RSC_GROUP_TRAINING]) && ok;
  ok = AllocateGroup(&g.guard, n[CHARA_RSC_GROUP_GUARD]) && ok;
  return ok;
}

void FreeCharaRscGroups(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  CharaRscSlotGroups& g = loader->groups;
  FreeGroup(&g.guard);
  FreeGroup(&g.training);
  FreeGroup(&g.dropWeapon);
  FreeGroup(&g.talk);
  FreeGroup(&g.item);
  FreeGroup(&g.arms);
  FreeGroup(&g.animal);
  FreeGroup(&g.zako);
  FreeGroup(&g.random);
  FreeGroup(&g.common);
  FreeGroup(&g.vorda);
  FreeGroup(&g.galleryZako);
  FreeGroup(&g.galleryVorda);
  FreeGroup(&g.player);
}

// ----------------------------------------------------------- holder table ---

bool IsCharaRscHolderInUse(const CharaRscHolder& holder) {
  // A record counts as used only when both its army and its character are in range. This is the
  // test for a free cell throughout, so a record is given back by overwriting it with a default
  // one.
  return (InRange(holder.army, 0, 99) || InRange(holder.army, 140, 141)) &&
         InRange(holder.charaId, 0, kCharaRscCharaCount - 1);
}

// Takes the first free record and leaves its actor at -1 until BindCharaRscSlotToActor fills it.
// It does not look for an existing record of the same army and character, so two calls make two
// records; search first where that matters. Null means bad arguments or a full table. The record
// still has to be linked into a slot's list.
CharaRscHolder* AddCharaRscHolder(int32_t charaId, CharaRscLoader* loader, int32_t army, bool /*reuse*/) {
  // A character without a record has no count to raise.
  if (loader == nullptr || !InRange(charaId, 0, kCharaRscCharaCount - 1)) return nullptr;
  if (!InRange(army, 0, 99) && !InRange(army, 140, 141)) return nullptr;
  for (CharaRscHolder& holder : loader->holders) {
    if (IsCharaRscHolderInUse(holder)) continue;
    holder.army = static_cast<int16_t>(army);
    holder.actor = -1;
    holder.charaId = charaId;
    // The count stops at 255, and the removals stop at 0.
    if (loader->holderCounts[charaId] < 255) ++loader->holderCounts[charaId];
    return &holder;
  }
  return nullptr;
}

// Gives back one record, the first of this army and character; a duplicate stays. Slot lists are
// not touched, so a list that points at the record must be unlinked separately.
void RemoveCharaRscHolder(int32_t charaId, CharaRscLoader* loader, int32_t army) {
  if (loader == nullptr) return;
  for (CharaRscHolder& holder : loader->holders) {
    if (!IsCharaRscHolderOf(&holder, army, charaId)) continue;
    // charaId needs no range test of its own here: the match above is with a record in use, whose
    // character is in range.
    if (loader->holderCounts[charaId] > 0) --loader->holderCounts[charaId];
    holder = CharaRscHolder{};
    return;
  }
}

// Unlink the holder from its slot list before this call. AddCharaRscHolder may hand the emptied
// record out again, and a list cell still pointing at it would then name somebody else's claim.
void FreeCharaRscHolder(CharaRscLoader* loader, CharaRscHolder* holder) {
  if (loader == nullptr || holder == nullptr) return;
  // The count must be lowered while the record still names its character, so this comes before the
  // record is emptied.
  if (InRange(holder->charaId, 0, kCharaRscCharaCount - 1) && loader->holderCounts[holder->charaId] > 0) {
    --loader->holderCounts[holder->charaId];
  }
  *holder = CharaRscHolder{};
}

// Empties the table and the counts together, but leaves the pointers in the slots' lists alone.
void ClearCharaRscHolders(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (CharaRscHolder& holder : loader->holders) holder = CharaRscHolder{};
  std::memset(loader->holderCounts, 0, sizeof(loader->holderCounts));
}

CharaRscHolder* GetCharaRscHolder(int32_t i, CharaRscLoader* loader) {
  if (loader == nullptr || !InRange(i, 0, kCharaRscHolderCount - 1)) return nullptr;
  return IsCharaRscHolderInUse(loader->holders[i]) ? &loader->holders[i] : nullptr;
}

bool IsCharaRscHolderOf(const CharaRscHolder* holder, int32_t army, int32_t charaId) {
  return holder != nullptr && IsCharaRscHolderInUse(*holder) && holder->army == army && holder->charaId == charaId;
}

namespace {
CharaRscHolder* FindHolder(CharaRscLoader* loader, int32_t army, int32_t charaId) {
  for (CharaRscHolder& holder : loader->holders) {
    if (IsCharaRscHolderOf(&holder, army, charaId)) return &holder;
  }
  return nullptr;
}
}  // namespace

// Writes the actor, or -1 when unbinding, into the holder of the actor's army and character. The
// slot is affected only through that shared record, which its list points at. An actor whose
// character is outside the table is ignored.
void BindCharaRscSlotToActor(CharaRscLoader* loader, int32_t actor, bool bind) {
  if (loader == nullptr) return;
  const int32_t chara = ResolveActorSlotId(actor);
  if (!InRange(chara, 0, kCharaRscCharaCount - 1)) return;
  const bool event = loader->mode == 7;
  const int32_t army = GetActorServices().actorArmy(actor, event);
  const int16_t value = static_cast<int16_t>(bind ? actor : -1);
  // A count of 0 saves the walk through the whole holder table.
  CharaRscHolder* holder = loader->holderCounts[chara] != 0 ? FindHolder(loader, army, chara) : nullptr;
  // Only in loader mode 7 does a bind create the missing holder. It goes into the table alone and
  // is linked to no slot here; in other modes a bind without a holder does nothing.
  if (event && bind && holder == nullptr) holder = AddCharaRscHolder(chara, loader, army, false);
  if (holder != nullptr) holder->actor = value;
}

void UnbindCharaRscHolders(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  for (CharaRscHolder& holder : loader->holders) {
    if (IsCharaRscHolderInUse(holder)) holder.actor = -1;
  }
}

// ------------------------------------------------------------ holder lists ---

int32_t CountCharaRscHolders(CharaRscHolder* const* list) {
  // Lists are packed from the front, so the first null ends the count. Everything that removes a
  // holder has to close the gap, or the holders behind it would no longer be seen.
  if (list == nullptr) return 0;
  int32_t n = 0;
  while (n < kCharaRscHolderListMax && list[n] != nullptr) ++n;
  return n;
}

void UnlinkCharaRscHolder(CharaRscHolder** list, const CharaRscHolder* holder) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < kCharaRscHolderListMax; ++i) {
    if (list[i] != holder) continue;
    // Moves the later cells down to keep the list packed: A, B, C without B becomes A, C. Indexes
    // past the removed cell shift by one, which matters to a caller that is walking the list.
    for (int32_t j = i; j < kCharaRscHolderListMax - 1; ++j) list[j] = list[j + 1];
    list[kCharaRscHolderListMax - 1] = nullptr;
    return;
  }
}

// Appends without looking for a duplicate. False for a full list leaves the holder in the table
// but on no slot, so the caller has to deal with it.
bool LinkCharaRscHolder(CharaRscHolder** list, CharaRscHolder* holder) {
  if (list == nullptr || holder == nullptr) return false;
  const int32_t n = CountCharaRscHolders(list);
  if (n >= kCharaRscHolderListMax) return false;
  list[n] = holder;
  return true;
}

// Ends the claims themselves: each listed record is emptied in the loader's table as well as
// dropped from the list. To drop only one holder use UnlinkCharaRscHolder with FreeCharaRscHolder.
void ClearCharaRscHolderList(CharaRscHolder** list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < kCharaRscHolderListMax; ++i) {
    if (list[i] != nullptr) *list[i] = CharaRscHolder{};
  }
  std::fill(list, list + kActRscHolderCells, nullptr);
}

// --------------------------------------------------------- step predicates ---

bool AreCharaRscStepsDone(const CActRscInfoBase* slot, int32_t first, int32_t end) {
  if (slot == nullptr) return false;
  const uint64_t word = slot->StateWord();
  bool any = false;
  for (int32_t k = std::max(first, 0); k < end && k < 12; ++k) {
    // A step that is not wanted, or whose load is suppressed, counts neither for nor against. With
    // steps 0 to 3 wanted, 2 suppressed and 0, 1 and 3 done, the answer is true.
    if ((word & RscStepWanted(k)) == 0 || (word & RscStepLoadSuppress(k)) != 0) continue;
    if ((word & RscStepDone(k)) == 0) return false;
    any = true;
  }
  // False when no step in the range counted, so a slot that wants nothing, or has all its loads
  // suppressed, does not pass as loaded.
  return any;
}

bool IsCharaRscSlotLoaded(const CActRscInfoBase* slot) { return AreCharaRscStepsDone(slot, 0, kRscStepCount); }

// Says only that the step is wanted and not held back, whether or not it is already done;
// WantsCharaRscLoad adds that test. The slot must not be null here or in the predicates below.
bool CharaRscStepLoadApplies(const CActRscInfoBase* slot, int32_t k) {
  const uint64_t word = slot->StateWord();
  return (word & RscStepWanted(k)) != 0 && (word & RscStepLoadSuppress(k)) == 0;
}

bool CharaRscStepReleaseApplies(const CActRscInfoBase* slot, int32_t k) {
  const uint64_t word = slot->StateWord();
  return (word & RscStepWanted(k)) != 0 && (word & RscStepReleaseSuppress(k)) == 0;
}

// One bit tells the two pass sides apart: set means side 1, clear means the other side, so any
// value but 1 is taken as the other side.
bool IsCharaRscStepOnSide(const CActRscInfoBase* slot, int32_t k, int32_t side) {
  return slot->TestState(RscStepSide(k)) == (side == 1);
}

// Unlike WantsCharaRscRelease this ignores the suppress bits: it tells whether anything is loaded
// on the side, not whether it may go.
bool HasCharaRscDoneStepOnSide(const CActRscInfoBase* slot, int32_t side) {
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (slot->TestState(RscStepDone(k)) && IsCharaRscStepOnSide(slot, k, side)) return true;
  }
  return false;
}

// True as soon as one step on this side is done, wanted and free to be released. A done step that
// is no longer wanted does not count.
bool WantsCharaRscRelease(const CActRscInfoBase* slot, int32_t side) {
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (slot->TestState(RscStepDone(k)) && IsCharaRscStepOnSide(slot, k, side) && CharaRscStepReleaseApplies(slot, k)) {
      return true;
    }
  }
  return false;
}

// The counterpart for loading: a step must be wanted, not done and not suppressed. Load and
// release have separate suppress bits, so one slot can want both at once for different steps.
bool WantsCharaRscLoad(const CActRscInfoBase* slot, int32_t side) {
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (!slot->TestState(RscStepDone(k)) && IsCharaRscStepOnSide(slot, k, side) && CharaRscStepLoadApplies(slot, k)) {
      return true;
    }
  }
  return false;
}

// Lets the suppressed steps load for a while and notes which ones they were. With steps 0, 1 and 2
// wanted and 1, 2 and 5 suppressed, bits 1 and 2 are lifted and the mask is 6; step 5 is not
// wanted and keeps its bit. Pass the mask to RestoreCharaRscLoadSuppress later; without a mask the
// change cannot be undone.
void LiftCharaRscLoadSuppress(CActRscInfoBase* slot, uint32_t* mask) {
  uint32_t lifted = 0;
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if (slot->HasAllState(RscStepWanted(k) | RscStepLoadSuppress(k))) {
      lifted |= 1u << k;
      slot->ClearState(RscStepLoadSuppress(k));
    }
  }
  if (mask != nullptr) *mask = lifted;
}

void RestoreCharaRscLoadSuppress(CActRscInfoBase* slot, uint32_t mask) {
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    // A step that stopped being wanted since the lift does not get its suppress bit back.
    if ((mask & (1u << k)) != 0 && slot->TestState(RscStepWanted(k))) slot->SetState(RscStepLoadSuppress(k));
  }
}

// The state word holds five bands of 12 step bits, starting at bit 4. Step 0 of a band is bit 12 *
// group + 4: bit 4 for group 0, bit 28 for group 2 and bit 52 for group 4, whose last step is bit
// 63. A sixth band would not fit, hence the range test.
void SetCharaRscStepBits(int32_t group, CActRscInfoBase* slot) {
  if (slot != nullptr && InRange(group, 0, 4)) slot->SetState(Steps(1ull << (12 * group + 4)));
}

void ClearCharaRscStepBits(int32_t group, CActRscInfoBase* slot) {
  if (slot != nullptr && InRange(group, 0, 4)) slot->ClearState(Steps(1ull << (12 * group + 4)));
}

// ---------------------------------------------------- demand and candidates ---

int32_t GetFeaturedCharaId() {
  // Without an actor in the last index there is no featured character. IsFavoured refuses negative
  // ids, so this -1 never matches a holder.
  if (ActorAtIndex(GetActorManager(), kLastActorIndex) == nullptr) return -1;
  return GetActorServices().viewRecordCharaId();
}

namespace {

// A view without a camera gives FLT_MAX, which can never win the minimum taken over the views and
// holders.
float EyeDistance(const hxgl::S_VECTOR4& point, int32_t slot) {
  hxgl::S_VECTOR4 eye{};
  if (!GetActorServices().cameraEye(slot, &eye)) return FLT_MAX;
  const float dx = point.x - eye.x;
  const float dy = point.y - eye.y;
  const float dz = point.z - eye.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsFavoured(const CharaRscLoader* loader, int32_t charaId, int32_t featured) {
  return charaId >= 0 && (charaId == featured || charaId == loader->favouredCharaId);
}

}  // namespace

// Folds all holders of a slot into one demand: the highest level, the smallest eye distance and
// whether the slot is needed. With no holder that counts, the level is -1, the score FLT_MAX and
// the needed flag is cleared. The other demand flags are inputs, so watch and guard marks must be
// set before the call.
void ComputeCharaRscDemand(CharaRscLoader* loader, CharaRscDemand* demand, CharaRscHolder* const* holders) {
  if (loader == nullptr || demand == nullptr) return;
  const ActorServices& services = GetActorServices();
  const int32_t featured = GetFeaturedCharaId();
  int32_t level = -1;
  float score = FLT_MAX;
  bool seen = false;
  bool always = false;
  const int32_t count = CountCharaRscHolders(holders);
  for (int32_t i = 0; i < count; ++i) {
    const CharaRscHolder* holder = holders[i];
    ActorLoaderArmyRecord army;
    const bool known = services.loaderArmyRecord(holder->army, &army);
    // An army counts when bits 0 and 2 of flagsA are both clear; bit 27 of flagsB makes it count
    // regardless and also makes the slot needed.
    const bool present = known && ((army.flagsA & 0x5u) == 0 || (army.flagsB & (1u << 27)) != 0);
    if (!present) {
      // Only the featured and favoured characters count without their army.
      if (IsFavoured(loader, holder->charaId, featured)) {
        level = std::max(level, 8);
        score = 0.0f;
        seen = true;
      }
      continue;
    }
    if ((army.flagsB & (1u << 27)) != 0) always = true;
    hxgl::S_VECTOR4 position = army.position;
    // A bound actor gives a better position than its army and makes the slot needed. An army that
    // is merely present raises the level but does not set the needed flag.
    if (holder->actor >= 0) {
      position = *GetActorPosition(holder->actor);
      seen = true;
    }
    score = std::min(score, EyeDistance(position, 0));
    if (services.splitViewOn()) score = std::min(score, EyeDistance(position, 1));
    // A watch mark outranks the army rules below, so they are skipped for this holder; its
    // distance has already been counted.
    if ((demand->flags & kRscDemandWatchMarks) != 0) {
      level = std::max(level, 9);
      continue;
    }
    if (InRange(army.charaId, 2300, 2305)) {
      // The marks come from MarkCharaRscGuards: an unmarked guard gets level 7 and the marked ones
      // only 2 or 1, which puts them near the end of the candidates.
      const int32_t guard = (demand->flags & kRscDemandGuardC) != 0   ? 1
                            : (demand->flags & kRscDemandGuardB) != 0 ? 2
                                                                      : 7;
      level = std::max(level, guard);
    }
    if ((army.flagsB & (1u << 10)) != 0) level = std::max(level, 8);
    const bool raised = (army.flagsA & 0xC0u) != 0;
    // Side 1 ranks above side 0 even when only side 0 is raised: 5 against 4. Levels combine by
    // maximum, so a slot held by both of these ends at 5.
    if (army.side == 1) level = std::max(level, raised ? 6 : 5);
    if (army.side == 0) level = std::max(level, raised ? 4 : 3);
    if (IsFavoured(loader, holder->charaId, featured)) {
      level = std::max(level, 8);
      seen = true;
    }
  }
  demand->score = score;
  demand->level = level;
  // The flag is rewritten on each call, so a needed state does not outlive its holders.
  if (seen || always) {
    demand->flags |= kRscDemandNeeded;
  } else {
    demand->flags &= ~kRscDemandNeeded;
  }
}

// Codes 0..4 are always on, 30..229 depend on the actor mode flag 0x1, and 9 and 10 on a type 12
// scene without the 0x400 game mode flag. EvaluateCharaRscAnimals keeps the slots of enabled codes
// needed even without a holder.
bool IsCharaCodeEnabled(int32_t code) {
  if (InRange(code, 0, 4)) return true;
  if (InRange(code, 30, 229)) return TestActorFlags(0x1);
  if (code == 9 || code == 10) {
    return GetActorServices().sceneRecordType() == 12 && !TestGameModeFlags(0, 0x400);
  }
  return false;
}

bool IsCharaRscAnimalInUse(const CActAnimalRscInfo* slot) {
  if (slot == nullptr || TestActorFlags(kActorModeGallery | kActorModeEditGallery)) return false;
  const ActorServices& services = GetActorServices();
  for (int32_t player = 0; player < 2; ++player) {
    ActorBattlePlayerRecord record;
    if (!services.battlePlayerRecord(player, &record)) continue;
    // First way to be in use: the player's actor rides an actor that is listed among the slot's
    // users.
    if (ActorAtIndex(GetActorManager(), record.actor) != nullptr) {
      const int32_t ridden = services.riddenActorIndex(record.actor);
      if (ridden >= 0 && std::find(std::begin(slot->users), std::end(slot->users), ridden) != std::end(slot->users)) {
        return true;
      }
    }
    // Second way: the index the service returns for this player is the slot's animal. This also
    // works when the player has no actor yet.
    const int32_t mount = services.officerPortraitIndex(player);
    if (InRange(mount, 0, kAnimalLast) && mount == slot->animalIndex) return true;
  }
  return false;
}

// Animals get their demand from three sources, strongest first: an enabled code or a player's use
// gives at least level 9, a listed user at least 6, and otherwise the holders decide. The flags
// must be final before UpdateCharaRscSlotPhases, which reads them, and the level before the
// candidate list sorts by it.
void EvaluateCharaRscAnimals(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const bool talk = loader->mode == 2;
  const bool gallery = loader->mode == 8 || loader->mode == 9;
  ForActive(loader->groups.animal, [&](CActAnimalRscInfo* slot) {
    CharaRscDemand& demand = slot->state;
    ComputeCharaRscDemand(loader, &demand, slot->holders);
    if (IsCharaCodeEnabled(slot->animalIndex) || IsCharaRscAnimalInUse(slot)) {
      demand.flags |= kRscDemandNeeded;
      demand.level = std::max(demand.level, 9);
    } else if (slot->HasUsers()) {
      demand.flags |= kRscDemandNeeded;
      demand.level = std::max(demand.level, 6);
      // In mode 2 this mark is what lets UpdateCharaRscSlotPhases load the slot in full, so it is
      // kept in step with the users and taken away once the last one is gone.
      if (talk) demand.flags |= 0x8;
    } else if (talk) {
      demand.flags &= ~0x8u;
    }
    // Overrides the eye distance computed above, so animals do not compete by distance.
    demand.score = 0.0f;
    UpdateCharaRscSlotPhases(slot, loader);
    // In modes 8 and 9 animal slots get their suppress bits but do not enter the shared candidate
    // list.
    if (!gallery) InsertCharaRscCandidate(&loader->candidates, slot);
  });
}

namespace {

void SuppressLoads(CActRscInfoBase* slot, int32_t from) {
  for (int32_t k = from; k < kRscStepCount; ++k) slot->SetState(RscStepLoadSuppress(k));
}
void SuppressReleases(CActRscInfoBase* slot) { slot->SetState(Steps(RscStepReleaseSuppress(0))); }

// Step 0 may load and may not be released; the steps from 1 up may not load but may be released. A
// fully loaded slot therefore shrinks to step 0, and an empty one grows only that far.
void KeepModelOnly(CActRscInfoBase* slot) {
  SuppressLoads(slot, 1);
  slot->SetState(RscStepReleaseSuppress(0));
}

// The cast holds only for DropWeapon slots, so callers test the info type first. A bound slot
// loads and stays; an unbound one loads nothing more and may be released.
void DropWeaponPhases(CActRscInfoBase* slot) {
  const auto* drop = static_cast<const CActDropWeaponRscInfo*>(slot);
  if (InRange(drop->value, 0, kDropRecordLast)) {
    SuppressReleases(slot);
  } else {
    SuppressLoads(slot, 0);
  }
}

}  // namespace

// Rewrites the load and release suppress bits of all steps from the demand flags and the loader's
// mode. A mode without a case leaves both kinds clear, so nothing is held back. It reads the
// demand but does not compute it, so run ComputeCharaRscDemand first for slots whose holders may
// have changed.
void UpdateCharaRscSlotPhases(CActRscInfoBase* slot, CharaRscLoader* loader) {
  CharaRscDemand* demand = DemandOf(slot);
  if (demand == nullptr || loader == nullptr) return;
  // Starting from clear bits matters beyond tidiness: mode 4 below asks IsCharaRscSlotLoaded,
  // which passes over suppressed steps and would answer from the last pass's bits otherwise.
  slot->ClearState(Steps(RscStepLoadSuppress(0)) | Steps(RscStepReleaseSuppress(0)));
  const uint32_t flags = demand->flags;
  const int32_t mode = loader->mode;
  const bool dropWeapon = slot->GetInfoType() == ACT_RSC_INFO_DROP_WEAPON;
  switch (mode) {
    case 1:
    case 2:
    case 3:
    case 5: {
      // Mode 2 heeds one pair of marks, modes 1 and 5 the other, and mode 3 both. The keep mark is
      // tested first and wins: flags 0x12 in mode 3 hit keep (0x14) and hold step 0 only, while in
      // mode 1 they miss keep (0x4), hit wanted (0x2) and load in full.
      const uint32_t wanted = mode == 2 ? 0x8u : mode == 3 ? 0xAu : 0x2u;
      const uint32_t keep = mode == 2 ? 0x10u : mode == 3 ? 0x14u : 0x4u;
      CharaRscHolder* const* holders = slot->GetDynamicArea();
      const bool firstBound = holders != nullptr && holders[0] != nullptr && holders[0]->actor >= 0;
      if ((flags & keep) != 0) {
        KeepModelOnly(slot);
      } else if ((flags & wanted) != 0) {
        SuppressReleases(slot);
      } else if ((flags & kRscDemandAlways) != 0) {
        // Always loaded in full.
      } else if (mode == 2 && firstBound) {
        KeepModelOnly(slot);
      } else {
        SuppressLoads(slot, 0);
        // Outside mode 2, unmarked drop weapons and animals are frozen: nothing more loads, but
        // what is loaded stays. Other unmarked slots may be released.
        if (mode != 2 && (dropWeapon || InRange(slot->GetAnimalIndex(), 0, kAnimalLast))) SuppressReleases(slot);
      }
      break;
    }
    case 4:
      if (dropWeapon) {
        DropWeaponPhases(slot);
      } else if ((flags & kRscDemandNeeded) != 0) {
        // In mode 4 a slot that is not needed falls into one of two cases: if not fully loaded,
        // its loads stop; if loaded, no bit is set and its steps may be released.
        SuppressReleases(slot);
      } else if (!IsCharaRscSlotLoaded(slot)) {
        SuppressLoads(slot, 0);
      }
      break;
    case 8:
    case 9:
      if (dropWeapon) {
        DropWeaponPhases(slot);
      } else if ((flags & kRscDemandNeeded) != 0) {
        SuppressReleases(slot);
      } else {
        SuppressLoads(slot, 0);
      }
      break;
    default:
      break;
  }
}

namespace {
// A higher level wins, and at equal level a needed slot beats one that is not. Full equality gives
// false, so slots of the same rank keep the order in which they were inserted.
bool RanksBelow(CActRscInfoBase* cell, const CharaRscDemand& incoming) {
  const CharaRscDemand* demand = DemandOf(cell);
  const int32_t level = demand != nullptr ? demand->level : -1;
  const bool needed = demand != nullptr && (demand->flags & kRscDemandNeeded) != 0;
  if (level < incoming.level) return true;
  return level == incoming.level && !needed && (incoming.flags & kRscDemandNeeded) != 0;
}
}  // namespace

// Keeps the list sorted from best to worst. With levels 8, 5 and 3 in a list of capacity 3, a slot
// of level 6 goes in at index 1, the 5 moves to index 2 and the 3 drops out. The level must be
// computed beforehand, since a later change does not move the slot. Duplicates are not checked, so
// the list has to be cleared before slots are collected again.
void InsertCharaRscCandidate(CharaRscCandidateList* list, CActRscInfoBase* slot) {
  if (list == nullptr || list->cells == nullptr || list->capacity == 0 || slot == nullptr) return;
  const CharaRscDemand none;
  const CharaRscDemand* demand = DemandOf(slot);
  const CharaRscDemand& incoming = demand != nullptr ? *demand : none;
  uint32_t at = 0;
  while (at < list->count && !RanksBelow(list->cells[at], incoming)) ++at;
  // A full list keeps its best: the new slot enters only above the last,
  // which then drops out.
  if (list->count == list->capacity) {
    if (at == list->count) return;
    --list->count;
  }
  // Runs from the back so that no cell is overwritten before it has been copied.
  for (uint32_t i = list->count; i > at; --i) list->cells[i] = list->cells[i - 1];
  list->cells[at] = slot;
  ++list->count;
}

void ClearCharaRscCandidates(CharaRscCandidateList* list) {
  if (list == nullptr) return;
  // Must run before the count is zeroed, because only the cells below it are cleared.
  if (list->cells != nullptr) std::fill(list->cells, list->cells + list->count, nullptr);
  list->count = 0;
}

void CollectCharaRscCandidates(int32_t group, CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // Vorda, Common and Guard slots compete for loading, so they go through all three steps. The
  // lambda is generic because state and holders are reached through the concrete slot type.
  auto rank = [loader](auto* slot) {
    ComputeCharaRscDemand(loader, &slot->state, slot->holders);
    UpdateCharaRscSlotPhases(slot, loader);
    InsertCharaRscCandidate(&loader->candidates, slot);
  };
  // These groups are not ranked: only their suppress bits are refreshed, from the demand flags as
  // they stand. Animal slots go through EvaluateCharaRscAnimals instead, and a group without a
  // case here is left alone.
  auto phases = [loader](CActRscInfoBase* slot) { UpdateCharaRscSlotPhases(slot, loader); };
  CharaRscSlotGroups& g = loader->groups;
  switch (group) {
    case CHARA_RSC_GROUP_VORDA: ForActive(g.vorda, rank); break;
    case CHARA_RSC_GROUP_COMMON: ForActive(g.common, rank); break;
    case CHARA_RSC_GROUP_GUARD: ForActive(g.guard, rank); break;
    case CHARA_RSC_GROUP_TALK: ForActive(g.talk, phases); break;
    case CHARA_RSC_GROUP_DROP_WEAPON: ForActive(g.dropWeapon, phases); break;
    case CHARA_RSC_GROUP_GALLERY_VORDA: ForActive(g.galleryVorda, phases); break;
    case CHARA_RSC_GROUP_GALLERY_ZAKO: ForActive(g.galleryZako, phases); break;
    default: break;
  }
}

// ------------------------------------------------ edit-officer derivations ---

bool DeriveEditOfficerRscLists(int32_t chara, EditOfficerRscLists* out) {
  if (out == nullptr) return false;
  // The lists are emptied before any check can fail, so a false return still leaves them valid,
  // with -1 in every cell; HasLoaderEntryForId relies on this.
  std::fill(std::begin(out->models), std::end(out->models), -1);
  std::fill(std::begin(out->textures), std::end(out->textures), -1);
  std::fill(std::begin(out->accessories), std::end(out->accessories), -1);
  std::fill(std::begin(out->extras), std::end(out->extras), -1);
  const CharacterRecord* row = CharaRow(chara);
  if (row == nullptr || !InRange(row->officer, kCreatedCharacterFirst, kCreatedCharacterLast)) return false;
  const int32_t editIndex = row->officer - kCreatedCharacterFirst;
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) {
    const int32_t partRow = GetCharaRscIdForType(chara, type, 1);
    const int32_t variation = GetEditPartVariation(chara, type);
    // A part type whose row or variation is out of range keeps -1 in both lists, so the remaining
    // parts can still be used and compared.
    if (InRange(partRow, 0, kLastAppearanceRow) && InRange(variation, 0, 63)) {
      out->models[type] = LookupCharaRscTable(partRow, editIndex, variation, true);
      out->textures[type] = LookupCharaRscTableB(partRow, editIndex, variation, true);
    }
  }
  GetEditPartTextureIds(editIndex, true, out->accessories, out->extras);
  return true;
}

bool GalleryListsEqual(const CActGalleryVordaRscInfo* slot, const EditOfficerRscLists& lists) {
  return std::equal(std::begin(lists.models), std::end(lists.models), slot->listA) &&
         std::equal(std::begin(lists.textures), std::end(lists.textures), slot->listB) &&
         std::equal(std::begin(lists.accessories), std::end(lists.accessories), slot->listE) &&
         std::equal(std::begin(lists.extras), std::end(lists.extras), slot->extraList);
}

// ---------------------------------------------------------- group operations ---

bool FindAssignedCharaRscSlot(int32_t animal) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return false;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.animal);
  for (uint32_t i = 0; i < count; ++i) {
    CActAnimalRscInfo* slot = &loader->groups.animal[i];
    // The first active slot of the animal that is not queued decides the answer; a queued one is
    // passed over as if it did not exist.
    if (slot->IsValid() && slot->animalIndex == animal && !slot->TestState(kRscQueued)) {
      return IsCharaRscSlotLoaded(slot);
    }
  }
  return false;
}

// Returns the cell that holds the id, kActRscAnimalUserCount when the cells are full, or -1 when
// the id is refused or no active slot has the animal. It never claims a slot, so the slot must
// exist first.
int32_t AddCharaRscAnimalRequester(CharaRscLoader* loader, int32_t id, int32_t animal) {
  if (loader == nullptr) return -1;
  if (!InRange(id, 150, 299) && loader->mode != 2 && loader->mode != 8 && loader->mode != 9) return -1;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.animal);
  for (uint32_t i = 0; i < count; ++i) {
    CActAnimalRscInfo* slot = &loader->groups.animal[i];
    if (!slot->IsValid() || slot->animalIndex != animal) continue;
    // All cells are searched for the id before a free one is taken; in a single pass a free cell
    // ahead of the id would have it entered twice.
    for (int32_t cell = 0; cell < kActRscAnimalUserCount; ++cell) {
      if (slot->users[cell] == id) return cell;
    }
    for (int32_t cell = 0; cell < kActRscAnimalUserCount; ++cell) {
      // A cell counts as free when its value lies outside 150..299, which covers the -1 written by
      // RemoveCharaRscAnimalRequester.
      if (!InRange(slot->users[cell], 150, 299)) {
        slot->users[cell] = id;
        return cell;
      }
    }
    return kActRscAnimalUserCount;
  }
  return -1;
}

void RemoveCharaRscAnimalRequester(int32_t id) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return;
  ForActive(loader->groups.animal, [id](CActAnimalRscInfo* slot) {
    int32_t* cell = std::find(std::begin(slot->users), std::end(slot->users), id);
    if (cell != std::end(slot->users)) *cell = -1;
  });
}

// Unbinding changes only the value. The suppress bits follow at the next phase update, and
// SettleCharaRscDropWeapons frees the slot once its files are gone.
void ClearDropWeaponSlotRecord(CharaRscLoader* loader, int32_t record) {
  if (loader == nullptr) return;
  ForActive(loader->groups.dropWeapon, [record](CActDropWeaponRscInfo* slot) {
    if (slot->value == record) slot->value = -1;
  });
}

void SettleCharaRscDropWeapons(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  ForActive(loader->groups.dropWeapon, [](CActDropWeaponRscInfo* slot) {
    // An unbound slot is not reset while the done bits of steps 1 and 2 still test as set, since
    // the reset would lose the record of what is loaded and has yet to be released.
    if (!InRange(slot->value, 0, 82) && !slot->TestState(RscStepDone(1) | RscStepDone(2))) slot->Reset();
  });
  CollectCharaRscCandidates(CHARA_RSC_GROUP_DROP_WEAPON, loader);
}

bool FindCharaRscDropWeaponSlot(int32_t weaponId) {
  CharaRscLoader* loader = GetCharaRscLoader();
  if (loader == nullptr) return false;
  const int32_t mode = loader->mode;
  // In any other loader mode a drop weapon is reported as not ready, even if a slot has it loaded.
  if (mode != 0 && mode != 4 && mode != 6 && mode != 8) return false;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.dropWeapon);
  for (uint32_t i = 0; i < count; ++i) {
    CActDropWeaponRscInfo* slot = &loader->groups.dropWeapon[i];
    if (slot->IsValid() && slot->weaponId == weaponId && !slot->TestState(kRscQueued)) {
      return IsCharaRscSlotLoaded(slot);
    }
  }
  return false;
}

namespace {

// The four extra parts, weapon type, officer motion value and weapon id a
// character needs now, from its row or (edit gallery) the record being
// edited.
struct CharaTail {
  int32_t extras[kActRscExtraPartCount];
  int32_t weaponType;
  int32_t officerMotion;
  int32_t weaponId;
};

// A template because the character row and the edit record's appearance are different types with
// the same field names. Out-of-range values become -1, so they compare equal to a slot that stored
// none.
template <typename Row>
CharaTail TailOf(const Row& row) {
  CharaTail tail{};
  for (int32_t i = 0; i < kActRscExtraPartCount; ++i) tail.extras[i] = ExtraPartOrNone(row.lookWords[i]);
  tail.weaponType = InRange(row.weaponType, 0, 124) ? row.weaponType : -1;
  tail.officerMotion = row.value18;
  tail.weaponId = InRange(row.weapon, 0, 4943) ? row.weapon : -1;
  return tail;
}

bool TailMatches(const CActGalleryVordaRscInfo* slot, const CharaTail& tail) {
  return std::equal(std::begin(tail.extras), std::end(tail.extras), slot->storedExtraParts) &&
         tail.weaponType == slot->GetWeaponType() && tail.officerMotion == slot->storedOfficerMotionValue &&
         tail.weaponId == slot->storedWeaponId;
}

}  // namespace

bool HasLoaderEntryForId(int32_t charaId) {
  CharaRscLoader* loader = GetCharaRscLoader();
  const CharacterRecord* row = CharaRow(charaId);
  if (loader == nullptr || row == nullptr || !IsEditOfficerRow(*row)) return false;
  CharaTail tail = TailOf(*row);
  // In the edit gallery the record being edited replaces the saved row, so unsaved changes to the
  // parts or weapon already count. Without a preview record the row's values stand.
  if (TestActorFlags(kActorModeEditGallery)) {
    const EditOfficerRecord* preview = GetEditRscRecord(-1, true);
    if (preview != nullptr) tail = TailOf(preview->appearance);
  }
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.galleryVorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActGalleryVordaRscInfo* slot = &loader->groups.galleryVorda[i];
    if (!slot->IsValid() || !IsCharaRscSlotLoaded(slot)) continue;
    EditOfficerRscLists lists;
    // The part lists are derived afresh and compared with those the slot stored when it was
    // filled, so an edit made since then shows up as a difference. They come from the slot's own
    // character, while the tail comes from the requested one.
    DeriveEditOfficerRscLists(slot->charaId, &lists);
    if (GalleryListsEqual(slot, lists) && TailMatches(slot, tail)) return true;
  }
  return false;
}

bool IsCharaRscWeaponMatch(const CActVordaRscInfo* slot, int32_t charaId) {
  if (slot == nullptr) return false;
  if (InRange(charaId, kCreatedCharacterFirst, kCreatedCharacterLast) ||
      InRange(slot->charaId, kCreatedCharacterFirst, kCreatedCharacterLast)) {
    // A created character matches by id alone, since two of them may share row values and still
    // look different.
    return slot->charaId == charaId;
  }
  const CharacterRecord* row = CharaRow(charaId);
  if (row == nullptr) return false;
  const int32_t costume = GetAvailableCostume(row);
  // Other characters match by content instead of id, so a slot loaded for one character can serve
  // another with the same appearance, costume, motion type, weapon type and weapon. Invalid row
  // values are turned into -1 before the comparison.
  return slot->GetAppearanceRow() == (InRange(row->kind, 0, kLastAppearanceRow) ? row->kind : -1) &&
         slot->GetCostume() == costume && slot->GetMotionType() == (InRange(row->typeCode, 0, 254) ? row->typeCode : -1) &&
         slot->GetWeaponType() == (InRange(row->weaponType, 0, 124) ? row->weaponType : -1) &&
         slot->GetWeaponId() == (InRange(row->weapon, 0, 4943) ? row->weapon : -1);
}

bool MatchCharaRscWeaponSlot(CharaRscLoader* loader, int32_t charaId, int32_t /*weaponId*/) {
  if (loader == nullptr) return false;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.vorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActVordaRscInfo* slot = &loader->groups.vorda[i];
    if (slot->IsValid() && IsCharaRscWeaponMatch(slot, charaId)) {
      // The first matching slot settles the answer; a later one that is loaded is not considered.
      return IsCharaRscSlotLoaded(slot) && !slot->TestState(kRscQueued);
    }
  }
  return false;
}

namespace {

// Holders naming actor 0 (a claim made before any actor was bound) name
// none.
void UnbindActorZeroHolders(CActVordaRscInfo* slot) {
  const int32_t n = CountCharaRscHolders(slot->holders);
  for (int32_t i = 0; i < n; ++i) {
    if (slot->holders[i]->actor == 0) slot->holders[i]->actor = -1;
  }
}

// The slot of `a` gives up its character: its object actors reload, its
// holders go, and it wants nothing any more.
void ResetSlotOfChara(CActVordaRscInfo* slot, int32_t a) {
  slot->state.flags &= ~kRscDemandRetargeted;
  ActorManager* manager = GetActorManager();
  // Finds the actors by the character in their status, not through the holders, so actors that
  // were never bound to a holder are told to reload too. It must be given the old id, as the slot
  // may already carry a new one.
  for (int32_t index = 0; manager != nullptr && index < kActorSlotCount; ++index) {
    CActDataBase* actor = manager->actors[index];
    if (actor == nullptr) continue;
    CActModuleStatusBase* status = actor->GetStatus();
    if (status == nullptr || status->GetCharaId() != a) continue;
    status->SetFlags(0x20000, 0);
    GetActorServices().notifyActorReload(actor);
  }
  DropSlotHolders(slot);
}

}  // namespace

// Exchanges two created characters without loading again what b has. Slots of b become slots of a
// and keep their files, marked as retargeted; slots of a take b's id and are emptied of holders.
// The owners recorded with the loaded data are then swapped to match. ResetCharaRscSlotsFor later
// reads the retargeted mark.
void SwapCharaRscIds(CharaRscLoader* loader, int32_t a, int32_t b) {
  // A free slot's id is -1, so a stray id would retarget every free slot.
  if (loader == nullptr || a == b || !InRange(a, kCreatedCharacterFirst, kCreatedCharacterLast) ||
      !InRange(b, kCreatedCharacterFirst, kCreatedCharacterLast)) {
    return;
  }
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.vorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActVordaRscInfo* slot = &loader->groups.vorda[i];
    if (slot->charaId == b) {
      slot->charaId = a;
      slot->state.flags |= kRscDemandRetargeted;
      UnbindActorZeroHolders(slot);
    } else if (slot->charaId == a) {
      // The else matters: a slot that has just been renamed from b to a would otherwise match here
      // and be turned straight back.
      slot->charaId = b;
      ResetSlotOfChara(slot, a);
    }
  }
  // Owners are counted from the first created character, so the first one is owner 0. Read infos,
  // models and textures must all be swapped along with the slots, or loaded data would be looked
  // up under the wrong officer.
  const int32_t ownerA = a - kCreatedCharacterFirst;
  const int32_t ownerB = b - kCreatedCharacterFirst;
  SwapReadInfoOwners(&loader->readInfos, ownerA, ownerB);
  if (ActorRscSet* set = GetActorRscSet()) {
    SwapModelRscOwners(&set->vordaModels, ownerA, ownerB);
    SwapRscEntryOwners(&set->vordaTextures, ownerA, ownerB);
  }
}

void ResetCharaRscSlotsFor(CharaRscLoader* loader, int32_t charaId) {
  if (loader == nullptr) return;
  CActVordaRscInfo* vorda = loader->groups.vorda;
  const uint32_t count = GetActRscInfoArrayCount(vorda);
  // A first pass is needed because the retargeted slot may come after others of the same
  // character, and their treatment depends on whether one exists.
  bool retargeted = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (vorda[i].charaId == charaId && (vorda[i].state.flags & kRscDemandRetargeted) != 0) retargeted = true;
  }
  const CharacterRecord* row = CharaRow(charaId);
  const int32_t costume = row != nullptr ? GetAvailableCostume(row) : -1;
  for (uint32_t i = 0; i < count; ++i) {
    CActVordaRscInfo* slot = &vorda[i];
    if (slot->charaId != charaId) continue;
    // After a swap the slots in the costume now in use are kept and the rest given up. Without a
    // retargeted slot, all slots of the character are given up.
    if (retargeted && slot->costume == costume) {
      slot->state.flags |= kRscDemandRetargeted;
      UnbindActorZeroHolders(slot);
    } else {
      ResetSlotOfChara(slot, charaId);
    }
  }
}

namespace {
// Milder than DropSlotHolders: releases are allowed again, but the load suppress bits stay as they
// are. The mask 0x1F takes the watch and talk marks away together with bit 0.
void ReleaseSlotHolders(CActRscInfoDynamic* slot) {
  ClearCharaRscHolderList(slot->holders);
  slot->state.flags &= ~0x1Fu;
  slot->ClearState(Steps(RscStepReleaseSuppress(0)));
}
}  // namespace

void ReleaseCharaRscHoldersOf(CharaRscLoader* loader, int32_t id) {
  if (loader == nullptr || !InRange(id, 0, kCharaRscCharaCount - 1)) return;
  const CharacterRecord* row = CharaRow(id);
  const bool edit = row != nullptr && IsEditOfficerRow(*row);
  // A Vorda slot belongs to one character, so the whole slot is released. A Common slot can be
  // shared by several, so below only the holder of this character goes.
  if (id <= 99 || edit) {
    ForActive(loader->groups.vorda, [id](CActVordaRscInfo* slot) {
      if (slot->charaId == id) ReleaseSlotHolders(slot);
    });
    return;
  }
  if (id > 849) return;
  ForActive(loader->groups.common, [id, loader](CActCommonRscInfo* slot) {
    const int32_t n = CountCharaRscHolders(slot->holders);
    for (int32_t i = 0; i < n; ++i) {
      CharaRscHolder* holder = slot->holders[i];
      if (holder->charaId != id) continue;
      UnlinkCharaRscHolder(slot->holders, holder);
      FreeCharaRscHolder(loader, holder);
      // n was counted before the unlink, so 1 means that the list is now empty. The return leaves
      // only this slot's call; the walk goes on to the next slot.
      if (n == 1) ReleaseSlotHolders(slot);
      return;
    }
  });
}

// Drops one army's claim on the first active Vorda slot of the character and resets the slot when
// that was its last holder.
void ReleaseCharaRscHolderOfArmy(CharaRscLoader* loader, int32_t charaId, int32_t army) {
  if (loader == nullptr) return;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.vorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActVordaRscInfo* slot = &loader->groups.vorda[i];
    if (!slot->IsValid() || slot->charaId != charaId) continue;
    const int32_t n = CountCharaRscHolders(slot->holders);
    for (int32_t h = 0; h < n; ++h) {
      CharaRscHolder* holder = slot->holders[h];
      if (holder->army != army) continue;
      UnlinkCharaRscHolder(slot->holders, holder);
      FreeCharaRscHolder(loader, holder);
      if (n == 1) slot->Reset();
      // The walk must stop here, because the unlink has shifted the list and n no longer fits it.
      break;
    }
    return;
  }
}

void PurgeCharaRscSlots(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.vorda);
  for (uint32_t i = 0; i < count; ++i) {
    CActVordaRscInfo* slot = &loader->groups.vorda[i];
    const int32_t before = CountCharaRscHolders(slot->holders);
    // Runs backwards because an unlink moves the later holders down; going forwards would skip the
    // one behind each removed holder and run past the shortened list.
    for (int32_t h = before - 1; h >= 0; --h) {
      CharaRscHolder* holder = slot->holders[h];
      if (holder->actor != 0) continue;
      *holder = CharaRscHolder{};
      UnlinkCharaRscHolder(slot->holders, holder);
      slot->state.flags &= ~kRscDemandNeeded;
    }
    // Only a slot that lost its last holder in this call is set to load nothing and release
    // everything; one that had no holders to begin with keeps its bits.
    if (before != 0 && CountCharaRscHolders(slot->holders) == 0) {
      slot->ClearState(Steps(RscStepLoadSuppress(0)) | Steps(RscStepReleaseSuppress(0)));
      slot->SetState(Steps(RscStepLoadSuppress(0)));
    }
  }
}

void ClearCharaRscSlotFlags(CharaRscLoader* loader, bool watch) {
  if (loader == nullptr) return;
  // Two pairs of marks share the flags: 0x6 for watch and 0x18 for talk. Clearing one pair leaves
  // the other in force, which UpdateCharaRscSlotPhases needs in mode 3, where both are read.
  const uint32_t marks = watch ? 0x6u : 0x18u;
  auto clear = [marks](auto* slot) { slot->state.flags &= ~marks; };
  ForActive(loader->groups.vorda, clear);
  ForActive(loader->groups.common, clear);
  ForActive(loader->groups.animal, clear);
}

namespace {
// Ends the claims but sets no suppress bits; those follow from the cleared needed flag at the next
// phase update.
template <typename Info>
void ClearGalleryHolders(Info* array) {
  ForActive(array, [](Info* slot) {
    ClearCharaRscHolderList(slot->holders);
    slot->state.flags &= ~kRscDemandNeeded;
  });
}
}  // namespace

void ClearCharaRscGalleryZakoHolders() {
  if (CharaRscLoader* loader = GetCharaRscLoader()) ClearGalleryHolders(loader->groups.galleryZako);
}

void ClearCharaRscGalleryVordaHolders() {
  if (CharaRscLoader* loader = GetCharaRscLoader()) ClearGalleryHolders(loader->groups.galleryVorda);
}

// Fills out with the created models and the texture of an arms set. The result is emptied first,
// so each early return gives no models; a model that is not created yet leaves null in its cell
// while count still includes it.
void GetCharaRscArmsModels(CharaRscLoader* loader, int32_t armsId, CharaRscArmsModels* out) {
  if (out == nullptr) return;
  *out = CharaRscArmsModels{};
  if (loader == nullptr) return;
  CActArmsRscInfo* chosen = nullptr;
  const uint32_t count = GetActRscInfoArrayCount(loader->groups.arms);
  for (uint32_t i = 0; i < count && chosen == nullptr; ++i) {
    CActArmsRscInfo* slot = &loader->groups.arms[i];
    if (slot->IsValid() && slot->Matches(armsId, 1)) chosen = slot;
  }
  // Only when no active slot matches is the first free slot used in its place.
  for (uint32_t i = 0; i < count && chosen == nullptr; ++i) {
    if (!loader->groups.arms[i].IsValid()) chosen = &loader->groups.arms[i];
  }
  ActorRscSet* set = GetActorRscSet();
  if (chosen == nullptr || set == nullptr) return;
  int32_t model = -1;
  int32_t texture = -1;
  const int32_t pair = ReadAppearanceValue(&set->tables, chosen->GetAppearanceRow(), 4);
  ResolveRscPair(&set->tables, pair, &model, &texture);
  // The output has room for 32 models; a larger set is cut there.
  const int32_t n = std::clamp(chosen->value, 0, kCharaRscArmsModelCells);
  for (int32_t i = 0; i < n; ++i) {
    // The models of a set have consecutive ids from the first one: model 500 with a value of 3
    // gives 500, 501 and 502. The texture is a single one for the whole set.
    const int32_t id = model >= 0 ? model + i : -1;
    CActModelRscMgrBase* models = MapIdToRscSlotB(set, id);
    const auto* data = models != nullptr ? static_cast<void* const*>(FindCreatedRscEntry(models, id)) : nullptr;
    out->models[i] = data != nullptr ? *data : nullptr;
  }
  CActTextureRscMgrBase* textures = MapIdToRscSlotA(set, texture);
  const auto* data = textures != nullptr ? static_cast<void* const*>(FindCreatedRscEntry(textures, texture)) : nullptr;
  out->texture = data != nullptr ? *data : nullptr;
  out->value = 11;
  out->count = n;
}

// ------------------------------------------------------------------ marks ---

void MarkCharaRscActor(int32_t index, uint16_t bits) {
  ActorManager* manager = GetActorManager();
  if (ActorAtIndex(manager, index) != nullptr) manager->holdFlags[index] |= bits;
}

// Leaves a hold flag on each user of the animal, telling whether its resources have been loaded or
// are being released. Flags are only added here.
void MarkCharaRscSlotActors(const CActAnimalRscInfo* slot, bool releasing) {
  if (slot == nullptr) return;
  for (int32_t user : slot->users) MarkCharaRscActor(user, releasing ? kRscHoldReleaseStarted : kRscHoldLoaded);
}

void MarkCharaRscHolderActors(CharaRscHolder* const* list, bool releasing) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  const bool event = TestActorFlags(kActorModeEvent);
  const int32_t n = CountCharaRscHolders(list);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t actor = list[i]->actor;
    if (actor < 0 || actor > kLastActorIndex) continue;
    // In event mode an index without an actor is skipped; in other modes the flag is set even if
    // no actor stands there yet.
    if (event && manager->actors[actor] == nullptr) continue;
    manager->holdFlags[actor] |= releasing ? kRscHoldReleaseStarted : kRscHoldLoaded;
  }
}

void MarkCharaRscHolderActorsReload(CharaRscHolder* const* list) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  const int32_t n = CountCharaRscHolders(list);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t actor = list[i]->actor;
    if (actor >= 0 && actor <= kLastActorIndex) manager->holdFlags[actor] |= kRscHoldReload;
  }
}

void SetCharaRscHolderStatusFlag(CharaRscHolder* const* list) {
  const int32_t n = CountCharaRscHolders(list);
  for (int32_t i = 0; i < n; ++i) {
    CActDataBase* actor = ActorAtIndex(GetActorManager(), list[i]->actor);
    if (actor != nullptr && actor->GetStatus() != nullptr) actor->GetStatus()->SetFlags(0x20000, 0);
  }
}

// Changes a player's costume in the character row and the slot, and makes step 0 load again. The
// old costume is saved first, so it remains known after the slot has moved on.
void SetCharaRscPlayerCostume(CharaRscLoader* loader, int32_t player, int32_t colour) {
  if (loader == nullptr) return;
  auto* slot = static_cast<CActPlayerRscInfo*>(GetCharaRscGroupSlot(loader, CHARA_RSC_GROUP_PLAYER, player));
  // A negative player index ends here as a null slot. The done bit of step 11, set below, also
  // turns further changes away for as long as it stays set.
  if (slot == nullptr || slot->TestState(RscStepDone(11))) return;
  slot->previousCostume = slot->costume;
  if (slot->TestState(RscStepDone(0))) {
    slot->SetState(RscStepDone(11));
    // With its done bit gone, step 0 counts as not loaded, so a pass loads it again if it is
    // wanted and not suppressed.
    slot->ClearState(RscStepDone(0));
  }
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), slot->charaId);
  // Values from 64 up are not stored as a costume; the service refreshes the character instead.
  // The slot's costume is read back from the row afterwards, so it follows either path.
  if (colour >= 64) {
    GetActorServices().refreshPlayerCharacter(player);
  } else if (row != nullptr) {
    row->costume = static_cast<int8_t>(colour);
  }
  if (row != nullptr) slot->costume = GetAvailableCostume(row);
}

// Marks the surplus guards so that ComputeCharaRscDemand ranks them low. With the second-guards
// mode on, slots 2300, 2301, 2303 and 2304 in this order end as unmarked, B, unmarked and C, or
// levels 7, 2, 7 and 1. Slot order decides which guard of a range comes first.
void MarkCharaRscGuards(CharaRscLoader* loader) {
  if (loader == nullptr || !TestGameModeFlags(0x200, 0)) return;
  CActGuardRscInfo* guards = loader->groups.guard;
  // Old marks go in a pass of their own, since the loop below only adds marks and a guard that has
  // become first would otherwise keep its low rank.
  ForActive(guards, [](CActGuardRscInfo* slot) { slot->state.flags &= ~(kRscDemandGuardB | kRscDemandGuardC); });
  const bool secondMark = TestActorFlags(kActorModeSecondGuards);
  bool firstA = true;
  bool firstB = true;
  ForActive(guards, [&](CActGuardRscInfo* slot) {
    const CharacterRecord* row = CharaRow(slot->charaId);
    // A guard without a valid officer is skipped before the first-of-range tests, so it does not
    // use up the unmarked place.
    if (row == nullptr || !InRange(row->officer, 0, 99)) return;
    if (InRange(slot->charaId, 2300, 2302)) {
      if (!firstA) slot->state.flags |= kRscDemandGuardB;
      firstA = false;
    } else if (InRange(slot->charaId, 2303, 2305)) {
      if (!secondMark) {
        slot->state.flags |= kRscDemandGuardB;
      } else {
        if (!firstB) slot->state.flags |= kRscDemandGuardC;
        firstB = false;
      }
    }
  });
}
