/*
 * Writes design changes into the edit table's records and brings the model viewer or the stage
 * flag into line with them. A soldier or horse edit is stored in its record, the viewer's variant
 * or subject is reselected where the change calls for it, and the model is then posed from the
 * record. Opening a soldier or flag saves work copies around its initialisation, and the reverts
 * write such copies back over the current slot. The file list previews instead hold a counted
 * reference, remembered in the caller's `shown` word, which has to persist between calls for the
 * old slot to be released.
 */
#include "game/modes/edit/edit_design_viewer.h"

#include <algorithm>
#include <cstring>

#include "game/actor/core/actor_lead_links.h"
#include "game/app/chara_posing.h"
#include "game/app/edit_table_access.h"
#include "game/data/appearance/counted_id_table.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_look_bytes.h"
#include "game/modes/edit/edit_appearance_data.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/edit_horse_create.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_record_ops.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/gimmick/stage_flags.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"

namespace {

// Inclusive limits, whereas the armour limit kViewerArmourVariants is exclusive.
constexpr int32_t kLastOfficerBodyShape = 11;
constexpr int32_t kLastSoldierBodyShape = 5;
// Record bytes from 2 on for the soldier, from 15 on for the horse look.
constexpr int32_t kSoldierArmourByte = 7 - 2;
constexpr int32_t kSoldierBodyShapeByte = 9 - 2;
constexpr int32_t kHorseFirstSliderByte = 16 - 15;

// List numbers shared by the counted id table and PoseCountedModel; the officer setter passes list
// 0.
constexpr int32_t kPoseListSoldiers = 1;
constexpr int32_t kPoseListHorses = 2;

// Takes the list first and the slot second, the reverse of PoseCountedModel.
void Repose(int32_t list, int32_t slot) { PoseCountedModel(slot, GetCountedIdTable(), list); }

int32_t CurrentOf(int32_t id) { return GetEditCurrent(id); }

// Reads index 5, record byte 7. The record must not be null, so callers test it first.
int32_t SoldierArmour(const EditSoldierRecord* soldier) { return soldier->bytes[kSoldierArmourByte]; }

// The viewer's variant follows the armour, so an armour change needs this before the repose; body
// shape and slider changes only repose.
void ShowSoldier(int32_t slot, const EditSoldierRecord* soldier) {
  SetViewerVariant(GetModelViewerContext(), slot, SoldierArmour(soldier));
}

void ShowHorse(int32_t slot) { SetViewerSubject(GetModelViewerContext(), slot + kViewerHorseSubjectBase); }

// Copies the whole record, its in-use state included, so going back to a copy of an unused slot
// makes the slot unused again.
template <typename Record>
bool CopyBack(Record* target, const Record* copy) {
  if (target == nullptr || copy == nullptr) return false;
  std::memcpy(target, copy, sizeof(Record));
  return true;
}

// `copy` counts from 0 while the public names count from 1: RevertEditSoldierToCopy1 passes 0. The
// armour may differ in the copy, so the variant is selected again before the pose.
void RevertSoldier(int32_t copy) {
  const int32_t slot = CurrentOf(EDIT_CURRENT_SOLDIER);
  EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (!CopyBack(soldier, GetEditWorkSoldier(copy))) return;
  ShowSoldier(slot, soldier);
  MarkFocusActor();
  Repose(kPoseListSoldiers, slot);
}

void RevertHorse(int32_t copy) {
  const int32_t slot = CurrentOf(EDIT_CURRENT_HORSE);
  if (!CopyBack(GetEditTableHorse(slot), GetEditWorkHorse(copy))) return;
  // The entry copy is what the viewer built the horse from when the
  // designer opened; the later copies may hold another type.
  if (copy != 0) ShowHorse(slot);
  MarkFocusActor();
  Repose(kPoseListHorses, slot);
}

// No counted model is involved, so the stage flag is refreshed in place of a repose.
void RevertFlag(int32_t copy) {
  const int32_t slot = CurrentOf(EDIT_CURRENT_FLAG);
  if (!CopyBack(GetEditTableFlag(slot), GetEditWorkFlag(copy))) return;
  RefreshEditFlagColour(slot);
}

// Stores `slot` as the current record of `id` when it is below `count`
// (-1 stores no record); false when the designer has nothing to open.
bool StoreCurrent(int32_t id, int32_t slot, int32_t count) {
  // A slot out of range other than -1, such as 20 with a count of 20, leaves the current record as
  // it was and still answers true. Callers therefore read the current slot back instead of using
  // their argument.
  if (GetEditTable() == nullptr) return false;
  if (slot == -1) {
    SetEditCurrent(id, -1);
    return false;
  }
  if (slot >= 0 && slot < count) SetEditCurrent(id, slot);
  return true;
}

// A file list's preview: one reference of the slot shown before goes, the
// new slot takes one. True when the new slot is in use.
bool MovePreview(int32_t* shown, int32_t slot, int32_t list, bool inUse) {
  CountedIdTable* table = GetCountedIdTable();
  ReleaseCountedId(*shown, table, list);
  // An empty filtered list hands over no slot: a cache entry for it would
  // pose whatever record happens to be current.
  if (slot < 0) {
    *shown = -1;
    GetModelViewerContext()->visible = 0;
    return false;
  }
  // Asked before the add, because afterwards a newly taken slot could not be told from one already
  // held, and only a new entry needs posing.
  const bool cached = IsCountedIdFlagged(list, table, slot);
  const bool taken = AddCountedId(slot, table, list);
  if (taken && !cached) Repose(list, slot);
  // Turned away by a full cache, the preview owns no reference: holding the
  // slot anyway would later release the one another holder took for it.
  *shown = taken ? slot : -1;
  // An unused slot keeps any reference it has just taken; only the model is hidden, and the next
  // move releases the slot as usual.
  if (!inUse) {
    GetModelViewerContext()->visible = 0;
    return false;
  }
  // Answers for the slot's use, not for the cache: a used slot turned away by a full cache still
  // answers true.
  return true;
}

}  // namespace

// Works on the current officer. A shape outside 0 to 11 is ignored, not clamped.
void SetEditOfficerBodyShape(int32_t shape) {
  const int32_t n = CurrentOf(EDIT_CURRENT_OFFICER);
  EditOfficerRecord* officer = GetEditTableOfficer(n);
  if (officer == nullptr || shape < 0 || shape > kLastOfficerBodyShape) return;
  officer->data.selector = static_cast<uint8_t>(shape);
  PoseCountedModel(n, GetCountedIdTable(), 0);
}

void SetEditSoldierBodyShape(int32_t slot, int32_t shape) {
  EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (soldier == nullptr || shape < 0 || shape > kLastSoldierBodyShape) return;
  soldier->bytes[kSoldierBodyShapeByte] = static_cast<uint8_t>(shape);
  Repose(kPoseListSoldiers, slot);
}

// Choosing the armour already worn returns early, so the viewer is not set up again for nothing.
void SetEditSoldierArmour(int32_t slot, int32_t armour) {
  EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (soldier == nullptr || armour < 0 || armour >= kViewerArmourVariants || armour == SoldierArmour(soldier)) return;
  soldier->bytes[kSoldierArmourByte] = static_cast<uint8_t>(armour);
  ShowSoldier(slot, soldier);
  Repose(kPoseListSoldiers, slot);
}

void ApplyEditSoldierSlider(const EditSliderDesc* item, int32_t slot) {
  EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (item == nullptr || soldier == nullptr) return;
  int32_t byte = 0;
  int32_t maximum = 0;
  if (!GetSoldierSliderByte(item->code, &byte, &maximum)) return;
  // Out of range values are clamped here, not refused: with a maximum of 20, 25 is stored as 20
  // and -3 as 0.
  const uint8_t value = static_cast<uint8_t>(std::clamp(item->value, 0, maximum));
  // The looked-up offset counts from the record's start but `bytes` begins at record byte 2, so
  // offset 9 is index 7.
  uint8_t& stored = soldier->bytes[byte - 2];
  if (stored == value) return;
  stored = value;
  Repose(kPoseListSoldiers, slot);
}

void ReposeEditSoldier(int32_t slot) {
  if (GetEditTableSoldier(slot) != nullptr) Repose(kPoseListSoldiers, slot);
}

void ShowEditSoldier(int32_t slot) {
  if (!StoreCurrent(EDIT_CURRENT_SOLDIER, slot, kEditSoldierSlots)) return;
  const int32_t current = CurrentOf(EDIT_CURRENT_SOLDIER);
  EditSoldierRecord* soldier = GetEditTableSoldier(current);
  if (soldier == nullptr) return;
  // Taken before the slot is marked used and initialised, so reverting to this copy undoes the
  // opening itself.
  CopyCurrentEditRecord(0, EDIT_KIND_SOLDIER);
  if (!IsEditSoldierInUse(soldier)) {
    SetEditSoldierInUse(soldier, true);
    InitEditSoldierRecord(soldier);
  }
  ShowSoldier(current, soldier);
  Repose(kPoseListSoldiers, current);
  // Taken after any initialisation, so reverting to this copy gives the design as the designer
  // first showed it, not an unused slot.
  CopyCurrentEditRecord(1, EDIT_KIND_SOLDIER);
}

void RevertEditSoldierToCopy1() { RevertSoldier(0); }
void RevertEditSoldierToCopy2() { RevertSoldier(1); }
void RevertEditSoldierToCopy3() { RevertSoldier(2); }

// The viewer is touched only when the type was stored; a refusal leaves model and record as they
// were.
void SetEditHorseType(int32_t slot, int32_t type) {
  if (!StoreEditHorseType(GetEditTableHorse(slot), type)) return;
  ShowEditHorseModel(slot);
}

void ShowEditHorseModel(int32_t slot) {
  ShowHorse(slot);
  Repose(kPoseListHorses, slot);
}

void ApplyEditHorseSlider(const EditSliderDesc* item, int32_t slot) {
  EditHorseRecord* horse = GetEditTableHorse(slot);
  if (item == nullptr || horse == nullptr || item->code < kEditHorseFirstSlider || item->code > kEditHorseLastSlider) {
    return;
  }
  // The third slider has index 2 and sits in look.bytes[3], which is record byte 18.
  const int32_t index = item->code - kEditHorseFirstSlider;
  const uint8_t before = horse->look.bytes[kHorseFirstSliderByte + index];
  SetHorseLookByte(index, item->value, horse);
  // Compares the stored byte, not the requested value, so a request that left the byte unchanged
  // causes no repose.
  if (horse->look.bytes[kHorseFirstSliderByte + index] != before) Repose(kPoseListHorses, slot);
}

void RevertEditHorseToCopy1() { RevertHorse(0); }
void RevertEditHorseToCopy2() { RevertHorse(1); }
void RevertEditHorseToCopy3() { RevertHorse(2); }

// Keeps the same order of copies as ShowEditSoldier: the first before initialisation, the second
// after it.
void ShowEditFlag(int32_t slot) {
  if (!StoreCurrent(EDIT_CURRENT_FLAG, slot, kEditFlagSlotCount)) return;
  const int32_t current = CurrentOf(EDIT_CURRENT_FLAG);
  EditFlagRecord* flag = GetEditTableFlag(current);
  if (flag == nullptr) return;
  CopyCurrentEditRecord(0, EDIT_KIND_FLAG);
  if (!IsEditFlagInUse(flag)) {
    SetEditFlagInUse(flag, true);
    InitEditFlagRecord(flag);
  }
  RefreshEditFlagColour(current);
  CopyCurrentEditRecord(1, EDIT_KIND_FLAG);
}

void RevertEditFlagToCopy1() { RevertFlag(0); }
void RevertEditFlagToCopy3() { RevertFlag(2); }

// Does nothing unless the stage set of slot 7 exists. The banner is pointed at the design slot,
// then given the colour looked up for that slot.
void RefreshEditFlagColour(int32_t slot) {
  const EditFlagRecord* flag = GetEditTableFlag(slot);
  StageGimmickSet* set = GetCurStageSetSlot7();
  if (flag == nullptr || set == nullptr) return;
  SetBaseFlagDesignWord(set->flags.banner, slot);
  // White gives `base` a defined value even if the lookup writes nothing to it.
  hxgl::S_VECTOR4 base{1.0f, 1.0f, 1.0f, 1.0f};
  GetCharaPartColor(CHARA_COLOUR_FLAG, 0, slot, &base);
  const float colour[4] = {base.x, base.y, base.z, base.w};
  GetStageBaseFlag(colour, set);
}

void ShowSoldierInFileList(int32_t* shown, int32_t slot) {
  if (shown == nullptr) return;
  if (!MovePreview(shown, slot, kPoseListSoldiers, IsEditRecordInUse(slot, EDIT_KIND_SOLDIER))) return;
  const EditSoldierRecord* soldier = GetEditTableSoldier(slot);
  if (soldier != nullptr) ShowSoldier(slot, soldier);
  MarkFocusActor();
  // Needed on each used slot, since an unused or absent slot shown earlier has left the model
  // hidden.
  GetModelViewerContext()->visible = 1;
}

// Kinds other than soldier and horse release nothing here. `shown` becomes -1 in every case, so a
// second call cannot release the same slot again.
void ReleaseFileListPreview(int32_t* shown, int32_t kind) {
  if (shown == nullptr) return;
  if (kind == EDIT_KIND_SOLDIER) ReleaseCountedId(*shown, GetCountedIdTable(), kPoseListSoldiers);
  if (kind == EDIT_KIND_HORSE) ReleaseCountedId(*shown, GetCountedIdTable(), kPoseListHorses);
  *shown = -1;
}

void ShowHorseInFileList(int32_t* shown, int32_t slot) {
  if (shown == nullptr) return;
  if (!MovePreview(shown, slot, kPoseListHorses, IsEditRecordInUse(slot, EDIT_KIND_HORSE))) return;
  // Needs no record, unlike the soldier's preview: the horse subject is derived from the slot
  // number alone.
  ShowHorse(slot);
  MarkFocusActor();
  GetModelViewerContext()->visible = 1;
}
