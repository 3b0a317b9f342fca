/*
 * Claims loader slots for characters, animals and weapons, and answers whether the claimed slots
 * are loaded. A request picks a slot group from the character's category, reuses a slot that
 * already serves it or fills in a free one, and for some categories links a holder entry into the
 * slot's list. A claim turns the slot's identity (id, costume, edit soldier) into wanted-step bits
 * by the loader's mode and into side bits by where the files lie, so the identity must be written
 * before the claim. The readiness checks read those bits back, with rules that differ by category,
 * loader mode and actor mode flags. All parts share the loader's groups, the slots' demand flags
 * and the talk flags.
 */
#include "game/actor/resource/chara_rsc_requests.h"

#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_rows.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/act_rsc_create_kinds.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_category.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/actor/resource/chara_rsc_lookups.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/edit_work_officer_ops.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/weapon_record.h"

namespace {

constexpr int32_t kLastAnimal = 279;
// Both ends are included: motion rows 422 to 432 map to talk flags 0 to 10 in MarkCharaRscDemand.
constexpr int32_t kTalkMotionFirst = 422;
constexpr int32_t kTalkMotionLast = 432;
constexpr int32_t kTalkRow = 5;
constexpr int32_t kDropRecordForSlots = 11;
constexpr int32_t kLastDropRecord = 82;
constexpr int32_t kEditHorseFirstAnimal = 30;
constexpr int32_t kLastLeadingChara = 82;
constexpr int32_t kLeadActorKindFirst = 49;
constexpr int32_t kLeadActorKindLast = 66;
constexpr int32_t kRefreshCharaId = 1701;
constexpr uint32_t kStatusLeadChecked = 1u << 26;  // second flag word
constexpr uint32_t kLeadStatusHidden = 0x10000;        // first flag word
constexpr uint32_t kDemandGalleryAnimal = 1u << 5;


// A null loader counts as zero slots, so the loops bounded by this count do not run at all.
uint32_t GroupCount(const CharaRscLoader* loader, int32_t group) {
  return loader == nullptr ? 0 : loader->groupCounts[group];
}

// Can be null for a real slot too: the callers test the record before they touch its flags.
CharaRscDemand* Demand(CActRscInfoBase* slot) { return slot == nullptr ? nullptr : slot->GetDynamicState(); }

bool IsQueued(const CActRscInfoBase* slot) { return slot->TestState(kRscQueued); }

// Fully loaded: every wanted step is done, suppressed or not, and one step
// is wanted.
bool IsFullyLoaded(const CActRscInfoBase* slot) {
  // Example: with steps 0 and 1 wanted and only step 0 done, the loop returns false at step 1. A
  // slot that wants no step leaves `any` false, so an empty claim does not pass as loaded.
  const uint64_t word = slot->StateWord();
  bool any = false;
  for (int32_t k = 0; k < kRscStepCount; ++k) {
    if ((word & RscStepWanted(k)) == 0) continue;
    if ((word & RscStepDone(k)) == 0) return false;
    any = true;
  }
  return any;
}

// The Player slot of `id` answers by `ready` when it holds the costume and
// is not queued; a player no slot holds needs nothing.
bool PlayerSlotAnswers(CharaRscLoader* loader, int32_t id, int32_t costume, bool (*ready)(const CActRscInfoBase*)) {
  for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_PLAYER); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_PLAYER, i);
    if (slot == nullptr || slot->GetCharaId() != id) continue;
    // The first slot with this id decides. A slot that holds the player in another costume answers
    // false, not "no slot", because a change is still due.
    if (IsQueued(slot) || slot->GetCostume() != costume) return false;
    return ready(slot);
  }
  return true;
}

void SetDemandFlags(CActRscInfoBase* slot, uint32_t bits) {
  if (CharaRscDemand* demand = Demand(slot)) demand->flags |= bits;
}

// The first active slot of a group that matches (id, costume) and is not
// queued; null when none.
CActRscInfoBase* FirstMatchingUnqueued(CharaRscLoader* loader, int32_t group, int32_t id, int32_t costume) {
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot != nullptr && slot->Matches(id, costume) && !IsQueued(slot)) return slot;
  }
  return nullptr;
}

// Only the first unqueued match is asked. If that one is not loaded the answer is false, even when
// a later slot of the group also matches.
bool GroupCheck(CharaRscLoader* loader, int32_t group, int32_t id, int32_t costume) {
  const CActRscInfoBase* slot = FirstMatchingUnqueued(loader, group, id, costume);
  return slot != nullptr && IsCharaRscSlotLoaded(slot);
}

// Unlike GroupCheck this passes over slots that are not loaded and goes on looking. Edit
// characters are compared by the slot's own Matches; all others need the same id and the same
// costume.
bool GalleryVordaCheck(CharaRscLoader* loader, int32_t id, int32_t costume) {
  const bool edit = RowIsEdit(CharaRow(id));
  for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_GALLERY_VORDA); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_GALLERY_VORDA, i);
    if (slot == nullptr || !IsCharaRscSlotLoaded(slot)) continue;
    const bool serves = edit ? slot->Matches(id, costume) : slot->GetCharaId() == id && slot->GetCostume() == costume;
    if (serves) return true;
  }
  return false;
}

bool GalleryZakoCheck(CharaRscLoader* loader, int32_t id, int32_t costume, int32_t extra) {
  for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_GALLERY_ZAKO); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_GALLERY_ZAKO, i);
    if (slot == nullptr || slot->GetDynamicArea() == nullptr) continue;
    // A slot without a holder does not count, even with its files in place. Beyond that only step
    // 0 has to be wanted and done; the other steps are not looked at.
    if (CountCharaRscHolders(slot->GetDynamicArea()) < 1) continue;
    if (!slot->HasAllState(RscStepWanted(0) | RscStepDone(0))) continue;
    if (MatchZakoSlot(slot, id, costume, extra)) return true;
  }
  return false;
}

bool IsTalkOrWatchMode(int32_t mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 5; }

bool InEventCast(int32_t id) { return GetActorServices().isInEventSceneCast(id); }

// Stores the holder in the first free cell of the slot's list: its index,
// 100 when the list is full.
int32_t StoreHolder(CActRscInfoBase* slot, CharaRscHolder* holder) {
  CharaRscHolder** list = slot->GetDynamicArea();
  if (list == nullptr || holder == nullptr) return 0;
  // The count doubles as the index of the free cell, so the list must stay packed from cell 0.
  // With two holders in cells 0 and 1, the new one goes to cell 2 and 2 is returned.
  const int32_t at = CountCharaRscHolders(list);
  if (at >= kCharaRscHolderListMax) return kCharaRscHolderListMax;
  list[at] = holder;
  return at;
}

// The group search hands back either a slot that already serves the id, which is returned
// untouched, or a free one to claim. The costume of the request plays no part: modes 7 and 2 take
// the row's available costume, other modes keep what the slot already has.
CActRscInfoBase* RequestVorda(CharaRscLoader* loader, int32_t id) {
  CActRscInfoBase* found = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_VORDA, id, 0);
  if (found == nullptr || found->IsValid()) return found;
  auto* slot = static_cast<CActVordaRscInfo*>(found);
  const bool shown = loader->mode == 7 || loader->mode == 2;
  ClaimCharaRscVordaSlot(loader, slot, id, shown ? GetAvailableCostume(CharaRow(id)) : slot->costume);
  return slot;
}

// Shared by the Common and Guard groups, whose slot types both carry charaId and costume. The two
// fields go in before the claim because the claim reads them back through the slot's getters.
template <typename Info>
CActRscInfoBase* RequestWithCostume(CharaRscLoader* loader, int32_t group, int32_t id, int32_t costume) {
  CActRscInfoBase* found = FindCharaRscGroupSlot(loader, group, id, costume);
  if (found == nullptr || found->IsValid()) return found;
  auto* slot = static_cast<Info*>(found);
  slot->charaId = id;
  slot->costume = costume;
  ClaimCharaRscCostumeSlot(loader, slot);
  return slot;
}

CActRscInfoBase* RequestAnimal(CharaRscLoader* loader, int32_t id, int32_t costume) {
  CActRscInfoBase* found = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_ANIMAL, id, costume);
  if (found == nullptr || found->IsValid()) return found;
  auto* slot = static_cast<CActAnimalRscInfo*>(found);
  const CharacterRecord* row = CharaRow(id);
  slot->charaId = id;
  // An animal slot is described by its appearance row and motion type, the same two values
  // AssignCharaRscSlot compares, so they are stored here and not looked up later.
  slot->appearanceRow = RowAppearance(row);
  slot->motionType = RowMotionType(row);
  ClaimCharaRscSlot(loader, slot);
  // The claim has just set the side bits. When step 0 came out on side 1 for motion type 200, step
  // 1 is moved to side 1 as well, so that both steps belong to the same pass.
  if (slot->motionType == 200 && slot->TestState(RscStepSide(0))) {
    SetDemandFlags(slot, kDemandGalleryAnimal);
    slot->SetState(RscStepSide(1));
  }
  return slot;
}

// Arms slots get no holder and no costume; a slot already claimed for the id is left as it is.
void RequestArms(CharaRscLoader* loader, int32_t id) {
  CActRscInfoBase* found = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_ARMS, id, 0);
  if (found == nullptr || found->IsValid()) return;
  auto* slot = static_cast<CActArmsRscInfo*>(found);
  slot->charaId = id;
  ClaimCharaRscSlot(loader, slot);
}

void RequestZako(CharaRscLoader* loader, int32_t group, int32_t id, int32_t costume, int32_t extra) {
  // Holds the first free slot until a match turns up. A match replaces it, and a free slot found
  // later cannot push the match out because the candidate is no longer null. The scan must
  // therefore cover the whole group: stopping at the first free slot could claim a second slot for
  // the same soldier.
  CActRscInfoBase* candidate = nullptr;
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    CActRscInfoBase* slot = GetCharaRscGroupSlot(loader, group, i);
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      const bool matches = group == CHARA_RSC_GROUP_RANDOM ? MatchRandomSlot(slot, id, costume, extra)
                                                            : MatchZakoSlot(slot, id, costume, extra);
      if (matches) candidate = slot;
    } else if (candidate == nullptr) {
      candidate = slot;
    }
  }
  // Null means the group is full and the request is dropped; a valid candidate means the soldier
  // is already served.
  if (candidate == nullptr || candidate->IsValid()) return;
  auto* slot = static_cast<CActZakoRscInfo*>(candidate);
  slot->charaId = id;
  slot->costume = costume;
  slot->editSoldier = extra;
  const CharacterRecord* row = CharaRow(id);
  // Marks soldiers that are neither edit soldiers (0 to 99) nor whole from the appearance row.
  // MatchZakoSlot reads this bit to decide that the part rows must be compared.
  if (!RowWholeFromAppearance(row) && !InRange(extra, 0, 99)) slot->SetState(kRscAltModelPath);
  // Only weapon 4941 has variants here: costume 8 uses variant 4, every other costume uses its own
  // number, so costume 2 gives 2. All other weapons get 0.
  slot->weaponVariant = slot->GetWeaponId() == 4941 ? (costume == 8 ? 4 : costume) : 0;
  ClaimCharaRscSlot(loader, slot);
}

// The part row (false: the edit officer's own record) of every type.
void PartRows(int32_t id, int32_t* out) {
  for (int32_t type = 0; type < kActRscPartTypeCount; ++type) out[type] = GetCharaRscIdForType(id, type, 0);
}

// Step 3 of the soldier matches: costume, motion type and weapon.
bool SoldierTailMatches(const CActRscInfoBase* slot, int32_t id, int32_t costume) {
  const CharacterRecord* row = CharaRow(id);
  return slot->GetCostume() == costume && slot->GetMotionType() == RowMotionType(row) &&
         slot->GetWeaponId() == RowWeaponId(row);
}

bool GetEditBlock(EditWorkBlockView* view) { return GetEditWorkBlock(view); }

}  // namespace

// ---------------------------------------------------------- slot preparation

void MarkRscInfoWantedSteps(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (loader == nullptr || slot == nullptr) return;
  const int32_t id = slot->GetCharaId();
  uint64_t bits = 0;
  // The mode decides how much of a character is wanted. Modes 7 and 2 want step 0 alone, except
  // that a training slot in mode 7 wants steps 1 and 2. Modes 8 and 9 want steps 0 to 2 without
  // looking at the character.
  switch (loader->mode) {
    case 7:
      bits = slot->GetInfoType() == ACT_RSC_INFO_TRAINING ? RscStepWanted(1) | RscStepWanted(2) : RscStepWanted(0);
      break;
    case 8:
    case 9:
      bits = RscStepWanted(0) | RscStepWanted(1) | RscStepWanted(2);
      break;
    case 2:
      bits = RscStepWanted(0);
      break;
    default: {
      const bool player = id == kCharaRscPlayer0 || id == kCharaRscPlayer1;
      // In the remaining modes steps 0 and 1 are wanted for everyone and the rest depends on the
      // character. A non-player with a weapon and a voice, but no weapon type or extra parts, ends
      // with steps 0, 1, 2 and 4.
      bits = RscStepWanted(0) | RscStepWanted(1);
      if (HasWeaponOrIsPlayer(id)) bits |= RscStepWanted(2);
      if (player) bits |= RscStepWanted(3) | RscStepWanted(8);
      if (HasValidWeaponType(id)) bits |= RscStepWanted(6);
      if (HasExtraPartIds(id)) bits |= RscStepWanted(7);
      if (HasRscVoice(id)) bits |= RscStepWanted(4);
      break;
    }
  }
  slot->SetState(bits);
}

// The slot must already carry its id, costume and edit soldier index: both calls read them from
// the slot, and values written afterwards would not change the bits.
void ClaimCharaRscSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  MarkRscInfoWantedSteps(loader, slot);
  SetRscInfoSideBits(slot);
}

void ClaimCharaRscVordaSlot(CharaRscLoader* loader, CActVordaRscInfo* slot, int32_t id, int32_t costume) {
  slot->charaId = id;
  slot->costume = costume;
  ClaimCharaRscSlot(loader, slot);
  // Added after the claim without disturbing it, since SetState adds bits to those already set.
  if (RowIsEdit(CharaRow(id))) slot->SetState(kRscAltModelPath | kRscWeaponSets);
}

void ClaimCharaRscCostumeSlot(CharaRscLoader* loader, CActRscInfoBase* slot) {
  if (IsPartComposedChara(slot->GetCharaId())) slot->SetState(kRscAltModelPath);
  ClaimCharaRscSlot(loader, slot);
}

void SetRscInfoSideBits(CActRscInfoBase* slot) {
  if (slot == nullptr) return;
  const int32_t id = slot->GetCharaId();
  // A side bit puts the step in pass 1; a step without one belongs to pass 0. Steps 3 and 8, which
  // only the players want, get no side bit here. The bits are set whether or not the step is
  // wanted.
  uint64_t bits = 0;
  if (GetCharaVariantBits(id)) bits |= RscStepSide(1);
  if (AppearanceSideTest(id, slot->GetCostume(), slot->GetEditSoldierIndex())) bits |= RscStepSide(0);
  if (WeaponSideTest(id)) bits |= RscStepSide(2);
  if (HasValidWeaponType(id)) bits |= RscStepSide(6);
  if (HasExtraPartIds(id)) bits |= RscStepSide(7);
  if (HasRscVoice(id)) bits |= RscStepSide(4);
  slot->SetState(bits);
}

int32_t GetEditSoldierLook(int32_t n) {
  EditWorkBlockView view;
  // Gives -1 for an index outside the table or when there is no edit work block, so callers must
  // treat a negative look as none.
  if (!InRange(n, 0, kEditWorkSoldierCount - 1) || !GetEditBlock(&view)) return -1;
  return GetEditPartIfAvailable(&view.soldiers[n]);
}

int32_t GetEditSoldierAppearanceRow(int32_t n) {
  EditWorkBlockView view;
  // The look is a signed byte of an exchanged edit file: a negative one
  // picks no entry rather than one counted back from the table's end.
  const int32_t look = GetEditSoldierLook(n);
  if (look < 0 || !GetEditBlock(&view) || view.soldierAppearanceRows == nullptr) return -1;
  // A look past the table's end wraps round: the entry count plus 2 reads entry 2. The value read
  // is checked as well, so the caller gets a valid appearance row or -1.
  const int32_t row = view.soldierAppearanceRows[look % kEditSoldierAppearanceRowCount];
  return InRange(row, 0, kLastAppearanceRow) ? row : -1;
}

int32_t GetEditSoldierCostumeOf(int32_t n) {
  EditWorkBlockView view;
  if (!InRange(n, 0, kEditWorkSoldierCount - 1) || !GetEditBlock(&view)) return -1;
  const int32_t costume = GetEditSoldierCostume(&view.soldiers[n]);
  // A stored costume outside the allowed range is turned into -1 and not clamped to the nearest
  // one.
  return InRange(costume, 0, kLastEditSoldierCostume) ? costume : -1;
}

void SetEditSoldierAppearance(CActGalleryZakoRscInfo* slot) {
  // Reads the slot's edit soldier index, which must be set first.
  if (slot != nullptr) slot->appearanceRow = GetEditSoldierAppearanceRow(slot->editSoldier);
}

bool MatchZakoSlot(const CActRscInfoBase* slot, int32_t id, int32_t costume, int32_t editSoldier) {
  if (slot == nullptr || CharaRow(id) == nullptr) return false;
  // A slot built from parts is the same as the request only if every part type resolves to the
  // same row for both ids. One differing type is enough to refuse it.
  if (slot->TestState(kRscAltModelPath)) {
    int32_t mine[kActRscPartTypeCount];
    int32_t theirs[kActRscPartTypeCount];
    PartRows(slot->GetCharaId(), mine);
    PartRows(id, theirs);
    if (std::memcmp(mine, theirs, sizeof(mine)) != 0) return false;
  } else if (!InRange(slot->GetEditSoldierIndex(), 0, 99) || editSoldier > 99) {
    if (slot->GetAppearanceRow() != RowAppearance(CharaRow(id))) return false;
  } else if (GetEditSoldierLook(slot->GetEditSoldierIndex()) != GetEditSoldierLook(editSoldier)) {
    return false;
  }
  return SoldierTailMatches(slot, id, costume);
}

bool MatchRandomSlot(const CActRscInfoBase* slot, int32_t id, int32_t costume, int32_t editSoldier) {
  if (slot == nullptr || CharaRow(id) == nullptr) return false;
  const bool slotSoldier = InRange(slot->GetEditSoldierIndex(), 0, 99);
  const bool soldier = InRange(editSoldier, 0, 99);
  // Two edit soldiers match by look, an edit soldier never matches an ordinary one, and two
  // ordinary ones only need to agree on HasWeaponOrIsPlayer. Appearance rows are not compared, so
  // characters of different appearance can share a Random slot, unlike in MatchZakoSlot.
  if (slotSoldier && soldier) {
    if (GetEditSoldierLook(slot->GetEditSoldierIndex()) != GetEditSoldierLook(editSoldier)) return false;
  } else if (slotSoldier != soldier) {
    return false;
  } else if (HasWeaponOrIsPlayer(slot->GetCharaId()) != HasWeaponOrIsPlayer(id)) {
    return false;
  }
  return SoldierTailMatches(slot, id, costume);
}

// ------------------------------------------------------------------ requests

int32_t RequestCharaRsc(int32_t army, int32_t id, CharaRscLoader* loader, int32_t costume, bool withAnimal,
                        int32_t extra) {
  // The result is the holder's index in the slot's list, but 0 also stands for a refused request
  // and for the categories that use no holder. A caller cannot read success from 0.
  const int32_t category = GetCharaRscCategory(id, costume);
  if (loader == nullptr || category == CHARA_RSC_NONE) return 0;
  const CharacterRecord* row = CharaRow(id);
  // The mount gets its own slot in the Animal group, claimed independently of the rider: if the
  // group has no room the rider's request still goes on.
  if (withAnimal && category != CHARA_RSC_GUARD) {
    if (category == CHARA_RSC_PLAYER) {
      // A player's mount comes from the actor services by player number, 0 or 1, and not from the
      // character row.
      const int32_t animal = GetActorServices().officerPortraitIndex(id == kCharaRscPlayer0 ? 0 : 1);
      if (InRange(animal, 0, kLastAnimal)) AssignCharaRscSlot(loader, animal);
    } else if (category == CHARA_RSC_VORDA || category == CHARA_RSC_COMMON || category == CHARA_RSC_ZAKO ||
               category == CHARA_RSC_RANDOM) {
      // AssignCharaRscSlot refuses -1, so a row without an animal claims nothing.
      AssignCharaRscSlot(loader, row->animal < 0 ? -1 : row->animal);
    }
  }
  CharaRscHolder* holder = nullptr;
  // Only these four categories track who uses the slot. The entry is taken before the slot search,
  // which is why the failure path below has to give it back.
  if (category == CHARA_RSC_VORDA || category == CHARA_RSC_COMMON || category == CHARA_RSC_ANIMAL ||
      category == CHARA_RSC_GUARD) {
    holder = AddCharaRscHolder(id, loader, army, false);
  }
  CActRscInfoBase* slot = nullptr;
  switch (category) {
    case CHARA_RSC_PLAYER:
      PreparePlayerRscInfo(id, loader);
      return 0;
    case CHARA_RSC_VORDA:
      slot = RequestVorda(loader, id);
      break;
    case CHARA_RSC_COMMON:
      slot = RequestWithCostume<CActCommonRscInfo>(loader, CHARA_RSC_GROUP_COMMON, id, costume);
      break;
    case CHARA_RSC_GUARD:
      slot = RequestWithCostume<CActGuardRscInfo>(loader, CHARA_RSC_GROUP_GUARD, id, costume);
      break;
    case CHARA_RSC_ARMS:
      RequestArms(loader, id);
      return 0;
    case CHARA_RSC_ANIMAL:
      slot = RequestAnimal(loader, id, costume);
      break;
    case CHARA_RSC_PLAIN_ANIMAL:
      // This category makes no holder, so the always flag is what records the slot's demand.
      if (CActRscInfoBase* animal = RequestAnimal(loader, id, costume)) SetDemandFlags(animal, kRscDemandAlways);
      return 0;
    case CHARA_RSC_ZAKO:
      RequestZako(loader, CHARA_RSC_GROUP_ZAKO, id, costume, extra);
      return 0;
    case CHARA_RSC_RANDOM:
      RequestZako(loader, CHARA_RSC_GROUP_RANDOM, id, costume, extra);
      return 0;
    default:
      return 0;
  }
  if (slot == nullptr) {
    // No slot took the request: the holder entry would stay in use with no
    // list naming it, and the table would fill with such entries.
    FreeCharaRscHolder(loader, holder);
    return 0;
  }
  // A second request for the same character finds the same slot and adds another holder to it:
  // with an empty list the first call returns 0 and the next returns 1.
  return StoreHolder(slot, holder);
}

void RequestTalkPartnerRsc(const CActRscInfoBase* slot, CharaRscLoader* loader) {
  if (slot == nullptr) return;
  const CharacterRecord* row = CharaRow(slot->GetCharaId());
  // The byte is read as unsigned before the range test, so a stored negative becomes a large
  // number and falls out of 0 to 12. The valid value is passed on as the partners' costume,
  // otherwise -1.
  const int32_t variant = row != nullptr && InRange(static_cast<uint8_t>(row->byte35), 0, 12)
                              ? static_cast<uint8_t>(row->byte35)
                              : -1;
  for (int32_t partner : {2101, 2102, 2107, 2108, 2109}) RequestCharaRsc(0, partner, loader, variant, false, -1);
}

// ---------------------------------------------------------- gallery requests

void FillGalleryVordaSlot(int32_t id, CActGalleryVordaRscInfo* slot) {
  const CharacterRecord* row = CharaRow(id);
  if (slot == nullptr || row == nullptr) return;
  // The id is written first of all, and FillEditOfficerLists relies on it: that function takes the
  // id from the slot and not from its caller.
  slot->charaId = id;
  slot->storedWeaponId = RowWeaponId(row);
  slot->storedMotionType = RowMotionType(row);
  for (int32_t k = 0; k < kActRscExtraPartCount; ++k) {
    slot->storedExtraParts[k] = ExtraPartOrNone(row->lookWords[k]);
  }
  slot->storedOfficerMotionValue = row->value18;
}

int32_t GetAppearancePairForPart(int32_t row, int32_t editIndex, int32_t costume) {
  int32_t pair = -1;
  // Outside edit indices 0 to 1199 the pair comes from the appearance row, one column per costume
  // starting at column 3, so costume 2 reads column 5. The value 0xFFFF marks an empty column.
  // Edit characters take the pair from their edit part, chosen by the row's category.
  if (!InRange(editIndex, 0, 1199)) {
    if (!InRange(costume, 0, kAppearanceCostumeCount - 1)) return -1;
    pair = ReadAppearanceValue(GetActorRscTables(), row, 3 + costume);
    if (pair == 0xFFFF) return -1;
  } else {
    pair = GetEditPartPair(editIndex, GetCategoryOfId(row), false);
  }
  return InRange(pair, 0, kLastPair) ? pair : -1;
}

void FillEditOfficerLists(CActGalleryVordaRscInfo* slot) {
  if (slot == nullptr) return;
  const int32_t id = slot->charaId;
  const int32_t editIndex = GetCharaRscEditIndex(id);
  for (int32_t i = 0; i < kActRscPartTypeCount; ++i) {
    const int32_t r = GetCharaRscIdForType(id, i, 0);
    const int32_t v = GetEditPartVariation(id, i);
    // The lookups by variation need both the row and the variation in range. The shared texture in
    // listC depends on the row alone, so a part with a bad variation can still have one. Entries
    // that do not apply are written as -1, so nothing stays from an earlier use of the slot.
    const bool valid = InRange(r, 0, kLastAppearanceRow) && InRange(v, 0, 63);
    slot->listA[i] = valid ? LookupCharaRscTable(r, editIndex, v, false) : -1;
    slot->listB[i] = valid ? LookupCharaRscTableB(r, editIndex, v, false) : -1;
    slot->listD[i] = valid ? GetAppearancePairForPart(r, editIndex, v) : -1;
    slot->listC[i] = InRange(r, 0, kLastAppearanceRow) ? GetPartSharedTextureId(editIndex, r) : -1;
  }
  GetEditPartTextureIds(editIndex, false, slot->listE, slot->extraList);
}

void FindOfficerRscEntry(int32_t officer, CharaRscLoader* loader, int32_t costume) {
  const int32_t id = GetRootOfficerCharacter(officer);
  if (loader == nullptr) return;
  const bool editGallery = TestActorFlags(kActorModeEditGallery);
  CActGalleryVordaRscInfo* candidate = nullptr;
  const int32_t group = CHARA_RSC_GROUP_GALLERY_VORDA;
  // The scan also updates the slots it passes, so it must run to the end. Leaving at the first
  // match would let the later slots keep holders and demand that belong to an earlier choice.
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    auto* slot = static_cast<CActGalleryVordaRscInfo*>(GetCharaRscGroupSlot(loader, group, i));
    if (slot == nullptr) continue;
    if (!slot->IsValid()) {
      if (candidate == nullptr) candidate = slot;
      continue;
    }
    CharaRscHolder** list = slot->GetDynamicArea();
    const bool readyOrQueued = IsCharaRscSlotLoaded(slot) || IsQueued(slot);
    // In the edit gallery a loaded or queued slot keeps its holders, but the first one goes when
    // there are two or more. This makes room for the one added at the end: holders A and B become
    // B, then B and the new one.
    if (editGallery && readyOrQueued) {
      if (CountCharaRscHolders(list) >= 2) {
        CharaRscHolder* first = list[0];
        UnlinkCharaRscHolder(list, first);
        // The entry is blanked only after it has left the list, so the slot never lists a holder
        // without a character.
        first->army = -1;
        first->actor = -1;
        first->charaId = -1;
      }
    } else {
      // Every other claimed slot loses its holders and its need flag. The slot chosen below gets
      // both back; the rest are left without demand.
      ClearCharaRscHolderList(list);
      slot->state.flags &= ~kRscDemandNeeded;
    }
    // Only a loaded match replaces the free candidate. A slot that is claimed for the officer but
    // still loading is passed over.
    if (slot->Matches(id, costume) && IsCharaRscSlotLoaded(slot)) {
      candidate = slot;
      // The preview shows the officer being edited: the record is copied
      // over it whenever that officer's slot is found ready.
      CopyCurrentEditOfficerToPreview();
    }
  }
  if (candidate == nullptr || CharaRow(id) == nullptr) return;
  if (!candidate->IsValid()) {
    FillGalleryVordaSlot(id, candidate);
    // The costume must be in place before the claim at the end of this block, because the side
    // test for step 0 reads it.
    candidate->storedCostume = costume;
    // Edit officers get their part lists worked out now, from the id FillGalleryVordaSlot has just
    // stored. Others are marked as built from parts only for ids 100 to 849.
    if (RowIsEdit(CharaRow(id))) {
      candidate->SetState(kRscAltModelPath | kRscWeaponSets);
      FillEditOfficerLists(candidate);
    } else if (InRange(id, 100, 849) && IsPartComposedChara(id)) {
      candidate->SetState(kRscAltModelPath);
    }
    ClaimCharaRscSlot(loader, candidate);
  }
  // A gallery slot is given at most two holders by this function. With two already present neither
  // a holder nor the need flag is added.
  if (CountCharaRscHolders(candidate->GetDynamicArea()) < 2) {
    CharaRscHolder* holder = AddCharaRscHolder(id, loader, 0, true);
    if (holder != nullptr) {
      holder->actor = 0;
      StoreHolder(candidate, holder);
    }
    candidate->state.flags |= kRscDemandNeeded;
  }
}

// Gallery soldiers all use the one id kCharaRscEditSoldier and are told apart by their edit
// soldier index, which is why that index, and not the costume, is the second argument of Matches.
void FindLoaderSubSlot(CharaRscLoader* loader, int32_t editSoldier, int32_t costume) {
  if (loader == nullptr) return;
  const int32_t group = CHARA_RSC_GROUP_GALLERY_ZAKO;
  CActGalleryZakoRscInfo* candidate = nullptr;
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    auto* slot = static_cast<CActGalleryZakoRscInfo*>(GetCharaRscGroupSlot(loader, group, i));
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      if (slot->Matches(kCharaRscEditSoldier, editSoldier)) candidate = slot;
    } else if (candidate == nullptr) {
      candidate = slot;
    }
  }
  if (candidate == nullptr) return;
  if (!candidate->IsValid()) {
    candidate->charaId = kCharaRscEditSoldier;
    candidate->editSoldier = editSoldier;
    candidate->costume = costume;
    // Takes the appearance row from the edit soldier index stored just above; with the order
    // reversed it would describe the slot's previous soldier.
    SetEditSoldierAppearance(candidate);
    ClaimCharaRscSlot(loader, candidate);
  }
  // A slot that is already claimed keeps its soldier and costume; the call then only adds a holder
  // and renews the need flag.
  CharaRscHolder* holder = AddCharaRscHolder(kCharaRscEditSoldier, loader, 0, true);
  if (holder != nullptr) {
    holder->actor = 0;
    StoreHolder(candidate, holder);
  }
  candidate->state.flags |= kRscDemandNeeded;
}

// --------------------------------------------------------------------- marks

int32_t MarkCharaRscDemand(int32_t costume, int32_t id, CharaRscLoader* loader, bool watch, bool keepModel) {
  // Four separate bits: watch uses bit 1, or bit 2 when the model is kept; talk uses bit 3, or bit
  // 4 when the model is kept.
  const uint32_t mark = watch ? (keepModel ? 1u << 2 : 1u << 1) : (keepModel ? 1u << 4 : 1u << 3);
  const int32_t category = GetCharaRscCategory(id, costume);
  if (loader != nullptr) {
    CActRscInfoBase* slot = nullptr;
    if (category == CHARA_RSC_VORDA) slot = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_VORDA, id, 0);
    if (category == CHARA_RSC_COMMON) slot = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_COMMON, id, costume);
    if (category == CHARA_RSC_ANIMAL) slot = FindCharaRscGroupSlot(loader, CHARA_RSC_GROUP_ANIMAL, id, costume);
    // The search can also hand back a free slot, so the mark is set only on a valid one. A
    // character without a slot is not an error: the talk part below still runs.
    if (CharaRscDemand* demand = slot != nullptr && slot->IsValid() ? Demand(slot) : nullptr) {
      // A Vorda slot marked as watched with its model kept loses that mark when a plain talk mark
      // arrives, and counts as plainly watched as well: flags 0b00100 become 0b01010.
      if (category == CHARA_RSC_VORDA && (demand->flags & (1u << 2)) != 0 && mark == (1u << 3)) {
        demand->flags = (demand->flags & ~(1u << 2)) | (1u << 1) | (1u << 3);
      }
      demand->flags |= mark;
    }
  }
  const int32_t motionType = RowMotionType(CharaRow(id));
  if (watch) return motionType;
  // Without a motion type there is no talk motion to ask for: an edit
  // character's talk byte names none of the talk flags.
  if (loader != nullptr && motionType >= 0) {
    const int32_t talk = GetMotionTypeRowId(kTalkRow, motionType);
    // Motion row 425 sets flag 3. A row outside the range sets none, which keeps the index inside
    // the talk flags. The flags are only raised here.
    if (InRange(talk, kTalkMotionFirst, kTalkMotionLast)) loader->talkFlags[talk - kTalkMotionFirst] = 1;
  }
  return -1;
}

// ----------------------------------------------------------------- readiness

bool IsCharaRscReadyForId(CharaRscLoader* loader, int32_t id, int32_t costume, int32_t extra) {
  const int32_t category = GetCharaRscCategory(id, costume);
  // Asked before the loader is tested: an id with no resource category has nothing to wait for and
  // is ready even without a loader.
  if (category == CHARA_RSC_NONE) return true;
  if (loader == nullptr) return false;
  const int32_t mode = loader->mode;
  const bool talkOrWatch = IsTalkOrWatchMode(mode);
  switch (category) {
    case CHARA_RSC_PLAYER: {
      // Outside mode 7, a player is ready at once unless a player refresh is running; the slots
      // are not consulted.
      if (mode != 7 && loader->playerRefresh == 0) return true;
      return PlayerSlotAnswers(loader, id, costume, IsCharaRscSlotLoaded);
    }
    case CHARA_RSC_VORDA:
      // The gallery flags come before the mode, because gallery characters are loaded into the
      // GalleryVorda group and the Vorda group would not answer for them.
      if (TestActorFlags(kActorModeEditGallery | kActorModeGallery)) return GalleryVordaCheck(loader, id, costume);
      // In modes 1, 2, 3 and 5 a character of the event cast is looked up in its ordinary group.
      // One outside the cast passes in mode 2 only, through the next test.
      if (talkOrWatch && InEventCast(id)) return GroupCheck(loader, CHARA_RSC_GROUP_VORDA, id, costume);
      if (mode == 0 || mode == 2 || mode == 4 || mode == 6 || mode == 7 || mode == 8) {
        return GroupCheck(loader, CHARA_RSC_GROUP_VORDA, id, costume);
      }
      return false;
    case CHARA_RSC_COMMON:
      // Here the event cast is tested before the gallery flag, the reverse of the Vorda case, so a
      // cast member is looked up in the Common group even in the gallery.
      if (talkOrWatch && InEventCast(id)) return GroupCheck(loader, CHARA_RSC_GROUP_COMMON, id, costume);
      if (TestActorFlags(kActorModeGallery)) return GalleryVordaCheck(loader, id, costume);
      if (mode == 0 || mode == 4 || mode == 6 || mode == 7) return GroupCheck(loader, CHARA_RSC_GROUP_COMMON, id, costume);
      return false;
    case CHARA_RSC_ANIMAL:
      if (talkOrWatch && InEventCast(id)) return GroupCheck(loader, CHARA_RSC_GROUP_ANIMAL, id, costume);
      if (mode == 0 || mode == 4 || mode == 6 || mode == 8) return GroupCheck(loader, CHARA_RSC_GROUP_ANIMAL, id, costume);
      return false;
    case CHARA_RSC_PLAIN_ANIMAL: {
      // Plain animals matter only in the edit gallery, where `extra` is a horse number from 0 to
      // 199 and the slot is found by the horse's appearance and motion type; `id` is not compared.
      if (!TestActorFlags(kActorModeEditGallery)) return true;
      if (!InRange(extra, 0, 199) || GroupCount(loader, CHARA_RSC_GROUP_ANIMAL) == 0) return false;
      for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_ANIMAL); ++i) {
        auto* slot = static_cast<CActAnimalRscInfo*>(GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_ANIMAL, i));
        if (slot != nullptr && MatchAnimalSlotToHorse(extra, slot) && !IsQueued(slot)) return IsCharaRscSlotLoaded(slot);
      }
      return false;
    }
    case CHARA_RSC_GUARD: {
      const CActRscInfoBase* slot = FirstMatchingUnqueued(loader, CHARA_RSC_GROUP_GUARD, id, costume);
      // Guards use the stricter test: every wanted step must be done, and suppressed steps are not
      // excused.
      return slot != nullptr && IsFullyLoaded(slot);
    }
    default: {  // Arms, Zako, Random
      if (!TestActorFlags(kActorModeEditGallery | kActorModeGallery | kActorModeEvent)) return true;
      if (!InRange(extra, 0, 99)) return true;
      // An event needs the one costume asked for. The galleries need costumes 0 to 8 all in place,
      // and the `costume` argument is then not used.
      if (TestActorFlags(kActorModeEvent)) return GalleryZakoCheck(loader, id, costume, extra);
      for (int32_t c = 0; c <= 8; ++c) {
        if (!GalleryZakoCheck(loader, id, c, extra)) return false;
      }
      return true;
    }
  }
}

// Looks only at the slots and ignores the loader's mode and the actor mode flags. All groups use
// the strict IsFullyLoaded test; categories without a case here count as ready.
bool IsCharaRscReadyNoWait(CharaRscLoader* loader, int32_t id, int32_t costume) {
  const int32_t category = GetCharaRscCategory(id, costume);
  if (category == CHARA_RSC_NONE) return true;
  if (loader == nullptr) return false;
  int32_t group = -1;
  switch (category) {
    case CHARA_RSC_PLAYER: {
      // While the loader is on hold a player is not ready, even if its slot is complete.
      if (loader->hold != 0) return false;
      return PlayerSlotAnswers(loader, id, costume, IsFullyLoaded);
    }
    case CHARA_RSC_VORDA:
      group = CHARA_RSC_GROUP_VORDA;
      break;
    case CHARA_RSC_COMMON:
      group = CHARA_RSC_GROUP_COMMON;
      break;
    case CHARA_RSC_ANIMAL:
      group = CHARA_RSC_GROUP_ANIMAL;
      break;
    case CHARA_RSC_GUARD:
      group = CHARA_RSC_GROUP_GUARD;
      break;
    default:
      return true;
  }
  const CActRscInfoBase* slot = FirstMatchingUnqueued(loader, group, id, costume);
  return slot != nullptr && IsFullyLoaded(slot);
}

bool IsCharaRscRequestReady(CharaRscLoader* loader, int32_t id, int32_t costume) {
  const int32_t category = GetCharaRscCategory(id, costume);
  if (category == CHARA_RSC_NONE) return true;
  if (loader == nullptr || !IsTalkOrWatchMode(loader->mode)) return false;
  int32_t group = -1;
  switch (category) {
    case CHARA_RSC_VORDA: {
      // Matches can accept a slot that holds another id. With this game mode flag set, ids outside
      // 0 to 99 must be the very same, so such a slot is skipped and the search goes on.
      const bool exact = TestGameModeFlags(0, 0x2) && !InRange(id, 0, 99);
      for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_VORDA); ++i) {
        CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_VORDA, i);
        if (slot == nullptr || !slot->Matches(id, costume)) continue;
        if (exact && slot->GetCharaId() != id) continue;
        // The first slot that serves the request decides. Queued slots are not left out here,
        // unlike in IsCharaRscReadyForId.
        return IsCharaRscSlotLoaded(slot);
      }
      return false;
    }
    case CHARA_RSC_COMMON:
      group = CHARA_RSC_GROUP_COMMON;
      break;
    case CHARA_RSC_ANIMAL:
      group = CHARA_RSC_GROUP_ANIMAL;
      break;
    case CHARA_RSC_GUARD:
      // A guard request never becomes ready through this check.
      return false;
    default:
      return true;
  }
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
    if (slot != nullptr && slot->Matches(id, costume)) return IsCharaRscSlotLoaded(slot);
  }
  return false;
}

bool IsCharaRscReadyDefault(int32_t id) {
  CharaRscLoader* loader = GetCharaRscLoader();
  // Passing -1 as `extra` means no edit soldier and no horse: soldiers then count as ready at
  // once, while a plain animal in the edit gallery does not.
  return loader != nullptr && IsCharaRscReadyForId(loader, id, -1, -1);
}

bool IsOfficerCharaRscReady(int32_t officer) {
  const int32_t id = GetRootOfficerCharacter(officer);
  // The edit gallery answers by the officer's loader entry, since FindOfficerRscEntry and not
  // RequestCharaRsc claims the slots there.
  if (TestActorFlags(kActorModeEditGallery)) return HasLoaderEntryForId(id);
  CharaRscLoader* loader = GetCharaRscLoader();
  return loader != nullptr && IsCharaRscReadyForId(loader, id, 0, -1);
}

bool AreActiveCharaSlotsDemanded(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  uint32_t vorda = 0;
  for (uint32_t i = 0; i < GroupCount(loader, CHARA_RSC_GROUP_VORDA); ++i) {
    if (GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_VORDA, i) != nullptr) ++vorda;
  }
  const ActorBudgets& budgets = GetActorBudgets();
  auto allMarked = [&](int32_t group) {
    for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
      CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, i);
      const CharaRscDemand* demand = Demand(slot);
      // An active slot without a demand record counts as unmarked and fails the group.
      if (slot != nullptr && (demand == nullptr || (demand->flags & kRscDemandWatchMarks) == 0)) return false;
    }
    return true;
  };
  // Both limits are compared with the number of active Vorda slots, also the one that guards the
  // Common group. Up to the limit unmarked slots are accepted: with a limit of 10, the eleventh
  // active Vorda slot makes the marks necessary.
  if (vorda > budgets.words[0] && !allMarked(CHARA_RSC_GROUP_VORDA)) return false;
  if (vorda > budgets.words[3] && !allMarked(CHARA_RSC_GROUP_COMMON)) return false;
  return true;
}

bool AreActiveCharaSlotsDemanded() { return AreActiveCharaSlotsDemanded(GetCharaRscLoader()); }

bool MatchAnimalSlotToHorse(int32_t horse, const CActAnimalRscInfo* slot) {
  if (slot == nullptr || !InRange(horse, 0, 199)) return false;
  // Horse 0 is animal 30, so horses 0 to 199 cover animals 30 to 229.
  const AnimalRecord* animal = GetAnimalRecord(GetAnimalTable(), horse + kEditHorseFirstAnimal);
  if (animal == nullptr) return false;
  // Bad values become -1 exactly as AssignCharaRscSlot stores them, so the comparison below stays
  // like with like.
  const int32_t row = InRange(animal->kind, 0, kLastAppearanceRow) ? animal->kind : -1;
  const int32_t motion = InRange(animal->typeCode, 0, kLastMotionType) ? animal->typeCode : -1;
  return slot->GetAppearanceRow() == row && slot->GetMotionType() == motion;
}

int32_t CountReadyLeadingCharas() {
  int32_t count = 0;
  // Counts the unbroken run from id 0: if 0 to 4 are ready and 5 is not, the result is 5, whatever
  // follows. All of 0 to 82 ready gives 83. Without a loader the result is 0, and the battle
  // records are still reset.
  while (count <= kLastLeadingChara) {
    CharaRscLoader* loader = GetCharaRscLoader();
    if (loader == nullptr || !IsCharaRscReadyForId(loader, count, -1, -1)) break;
    ++count;
  }
  // Unit record 0 starts the battle with the count; the readiness asked
  // above reads none of what is reset, so one write does both.
  ActorLeadUnitReset unit;
  unit.words[0] = count;
  GetActorServices().resetLeadBattleRecords(unit);
  return count;
}

void CheckLeadActorCharaRsc(ActorManager* manager) {
  if (manager == nullptr || manager->actors[0] == nullptr) return;
  CActModuleStatusBase* status = manager->actors[0]->GetStatus();
  // Set before the hidden test, so the actor is marked as checked even when its resources are not
  // looked at.
  status->SetFlags(0, kStatusLeadChecked);
  if (TestStatusFlags(status, kLeadStatusHidden, 0)) return;
  const int32_t id = status->GetCharaId();
  const int32_t costume = status->GetCostumeId();
  CharaRscLoader* loader = GetCharaRscLoader();
  bool ready = false;
  if (loader != nullptr) {
    // Kinds 49 to 66 are asked through the talk and watch check, which is false in other loader
    // modes. All other kinds use the general check, with the spawn parameter as the edit soldier
    // or horse number.
    ready = InRange(status->kind, kLeadActorKindFirst, kLeadActorKindLast)
                ? IsCharaRscRequestReady(loader, id, costume)
                : IsCharaRscReadyForId(loader, id, costume, status->GetSpawnParam());
  }
  // Only character 1701 raises the hold; for anyone else a missing resource has no effect here.
  if (!ready && id == kRefreshCharaId) manager->holdFlags[0] |= kRscHoldReleaseStarted;
}

// The actor modules ask whether a character's resources are in place for
// the actor they set up; the battle set-up has made the requests (with the
// army) before, so asking adds no holder.
bool RequestCharaRscForId(CharaRscLoader* loader, int32_t chara, int32_t costume, int32_t spawnParam) {
  return loader != nullptr && IsCharaRscReadyForId(loader, chara, costume, spawnParam);
}

void InstallCharaRscRequestServices(ActorServices* services) {
  if (services == nullptr) return;
  // The manager is fetched at each call, not at installation, so the service may be installed
  // before the manager exists; a null one is handled by the callee.
  services->checkLeadActorCharaRsc = [] { CheckLeadActorCharaRsc(GetActorManager()); };
}

// --------------------------------------------------------------- slot claims

void FindCharaRscSlot(CharaRscLoader* loader, int32_t charaId) {
  const CharacterRecord* row = CharaRow(charaId);
  if (loader == nullptr || row == nullptr) return;
  // The caller gives no costume: the row's available one is used for both the match and the claim.
  const int32_t costume = GetAvailableCostume(row);
  const int32_t group = CHARA_RSC_GROUP_VORDA;
  CActVordaRscInfo* found = nullptr;
  CActVordaRscInfo* freeSlot = nullptr;
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    auto* slot = static_cast<CActVordaRscInfo*>(GetCharaRscGroupSlot(loader, group, i));
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      if (slot->Matches(charaId, costume)) found = slot;
    } else if (freeSlot == nullptr) {
      freeSlot = slot;
    }
  }
  // A slot already serving the character wins over a free one, so repeated calls do not take up
  // more of the group. With neither, nothing is changed.
  CActVordaRscInfo* slot = found != nullptr ? found : freeSlot;
  if (slot == nullptr) return;
  if (!slot->IsValid()) {
    slot->charaId = charaId;
    slot->costume = costume;
    ClaimCharaRscSlot(loader, slot);
    if (RowIsEdit(row)) slot->SetState(kRscAltModelPath | kRscWeaponSets);
  }
  CharaRscHolder* holder = AddCharaRscHolder(charaId, loader, 0, false);
  if (holder != nullptr) {
    holder->actor = 0;
    StoreHolder(slot, holder);
  }
  // Set for a reused slot as well, so a slot that had lost its demand is wanted again.
  slot->state.flags |= kRscDemandNeeded;
}

void AssignCharaRscSlot(CharaRscLoader* loader, int32_t animal) {
  const AnimalRecord* record = GetAnimalRecord(GetAnimalTable(), animal);
  if (loader == nullptr || record == nullptr || !InRange(animal, 0, kLastAnimal)) return;
  int32_t row = InRange(record->kind, 0, kLastAppearanceRow) ? record->kind : -1;
  int32_t motion = InRange(record->typeCode, 0, kLastMotionType) ? record->typeCode : -1;
  // In an event the entry's own type replaces the record's motion type for animals 30 to 229. If
  // the service finds no entry the record's value stays; a type out of range gives -1.
  if (TestActorFlags(kActorModeEvent) && InRange(animal, 30, 229)) {
    int16_t type = -1;
    if (GetActorServices().animalEntryType(animal, &type)) motion = InRange(type, 0, kLastMotionType) ? type : -1;
  }
  const int32_t group = CHARA_RSC_GROUP_ANIMAL;
  CActAnimalRscInfo* freeSlot = nullptr;
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    auto* slot = static_cast<CActAnimalRscInfo*>(GetCharaRscGroupSlot(loader, group, i));
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      // Slots are shared by content: two animals with the same appearance row and motion type use
      // one slot, and the second call changes nothing, not even the demand flags.
      if (slot->appearanceRow == row && slot->motionType == motion) return;
    } else if (freeSlot == nullptr) {
      freeSlot = slot;
    }
  }
  if (freeSlot == nullptr) return;
  freeSlot->animalIndex = animal;
  freeSlot->appearanceRow = row;
  freeSlot->motionType = motion;
  // The bits are set by hand and not through ClaimCharaRscSlot, because the slot is described by
  // its animal index and has no character id to derive them from.
  freeSlot->SetState(RscStepWanted(0) | RscStepWanted(1));
  // A step whose files all lie on side 0 counts as done in pass 1: the
  // resident loads of pass 0 bring it.
  bool motionsOnSide1 = false;
  for (int32_t i = 0; i < kCharaMotionSlotCount; ++i) {
    const int32_t m = GetActorRscIdByTypeB(motion, i, -1, -1);
    // One motion on side 1 is enough to put the whole of step 1 there.
    motionsOnSide1 = motionsOnSide1 || (InRange(m, 0, kCharaMotionLastId) && IsVariantMotionRscId(m));
  }
  if (motionsOnSide1) {
    freeSlot->SetState(RscStepSide(1));
  } else if (loader->pass == 1) {
    freeSlot->SetState(RscStepDone(1));
  }
  int32_t model = -1;
  int32_t texture = -1;
  // Column 3 holds the pair of costume 0, the only one an animal uses here.
  const int32_t pair = ReadAppearanceValue(GetActorRscTables(), row, 3);
  // Step 0 goes to side 1 only if the pair resolves and both its model and its texture are side-1
  // files. If just one of them is, the step stays on side 0.
  const bool pairOnSide1 = ResolveRscPair(GetActorRscTables(), pair, &model, &texture) &&
                           InRange(model, 0, kActModelRscLastId) && InRange(texture, 0, kActTextureRscLastId) &&
                           IsVariantModelRscId(model) && IsVariantTextureRscId(texture);
  if (pairOnSide1) {
    freeSlot->SetState(RscStepSide(0));
  } else if (loader->pass == 1) {
    freeSlot->SetState(RscStepDone(0));
  }
  if (IsCharaCodeEnabled(animal)) freeSlot->state.flags |= kRscDemandAlways;
}

void AssignInitialCharaRscAnimals(CharaRscLoader* loader) {
  if (loader == nullptr) return;
  // Animal 0 is asked for first and without conditions, so it gets its slot before the others can
  // fill the group.
  AssignCharaRscSlot(loader, 0);
  if (!TestGameModeFlags(0x1000, 0x400) && !TestActorFlags(kActorModeEditGallery)) {
    for (int32_t animal = 1; animal <= 4; ++animal) AssignCharaRscSlot(loader, animal);
  }
  if (GetActorServices().sceneRecordType() == 12 && !TestGameModeFlags(0, 0x400)) {
    AssignCharaRscSlot(loader, 9);
    AssignCharaRscSlot(loader, 10);
  }
}

bool AssignCharaRscDropWeaponSlot(CharaRscLoader* loader) {
  if (loader == nullptr) return false;
  const int32_t raw = GetActorServices().dropWeaponRecordWeapon(kDropRecordForSlots);
  const int32_t weaponId = InRange(raw, 0, 4943) ? raw : -1;
  const int32_t group = CHARA_RSC_GROUP_DROP_WEAPON;
  if (GroupCount(loader, group) == 0) return false;
  const ActorRscTables* tables = GetActorRscTables();
  const WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), weaponId);
  const int32_t type = weapon != nullptr && InRange(weapon->type, 0, 124) ? weapon->type : -1;
  // Each weapon has eight values in the table and the first four decide: weapon 10 is compared by
  // values 80 to 83. Weapons that agree on them can share a slot.
  auto sameRows = [&](int32_t a, int32_t b) {
    for (int32_t k = 0; k < 4; ++k) {
      if (ReadActorRscTableValue(tables, WeaponRscRowTable, a * 8 + k) !=
          ReadActorRscTableValue(tables, WeaponRscRowTable, b * 8 + k)) {
        return false;
      }
    }
    return true;
  };
  CActDropWeaponRscInfo* found = nullptr;
  CActDropWeaponRscInfo* freeSlot = nullptr;
  for (uint32_t i = 0; i < GroupCount(loader, group); ++i) {
    auto* slot = static_cast<CActDropWeaponRscInfo*>(GetCharaRscGroupSlot(loader, group, i));
    if (slot == nullptr) continue;
    if (slot->IsValid()) {
      // The weapon type must agree in every case; after that the same weapon or the same four
      // values will do.
      if (found == nullptr && slot->GetWeaponType() == type &&
          (slot->weaponId == weaponId || sameRows(slot->weaponId, weaponId))) {
        found = slot;
      }
    } else if (freeSlot == nullptr) {
      freeSlot = slot;
    }
  }
  CActDropWeaponRscInfo* slot = found != nullptr ? found : freeSlot;
  if (slot == nullptr) return false;
  if (!slot->IsValid()) {
    slot->weaponId = weaponId;
    // Both steps are put on side 1 directly, without asking the weapon tables.
    slot->SetState(RscStepWanted(1) | RscStepSide(1) | RscStepWanted(2) | RscStepSide(2));
  }
  // True is returned only when the slot already belongs to a different drop record. A slot holding
  // 20 stays as it is and gives true; one holding -1 is given record 11 and returns false, as does
  // one that already holds 11.
  if (slot->value == kDropRecordForSlots) return false;
  if (InRange(slot->value, 0, kLastDropRecord)) return true;
  slot->value = kDropRecordForSlots;
  return false;
}
