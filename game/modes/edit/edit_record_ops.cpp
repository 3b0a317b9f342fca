#include "game/modes/edit/edit_record_ops.h"

// Sections: texts into fields, new records, armies and horses, the modified
// officer, model view and voice.

#include <algorithm>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_part_cells.h"
#include "game/modes/edit/edit_param_desc.h"
#include "sound/managers/se_manager.h"

// ======================================================= texts into fields

namespace {

constexpr char kEmptyText[] = "";

// Clears the field and copies as much of `text` as leaves room for the
// terminator, stopping before a double-byte character that would not fit
// whole.
void StoreFittedText(char* field, int32_t fieldBytes, const char* text) {
  std::memset(field, 0, static_cast<size_t>(fieldBytes));
  int32_t at = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    const int32_t width = *p >= 0x81 && *p <= 0xFE && p[1] != 0 ? 2 : 1;
    if (at + width > fieldBytes - 1) break;
    std::memcpy(field + at, p, static_cast<size_t>(width));
    at += width;
    p += width;
  }
}

constexpr int32_t kDefaultMarkText = 298;
constexpr int32_t kDefaultArmyName = 287;
constexpr int32_t kUnnamedHorseText = 225;

}  // namespace

// ============================================================ new records

void InitEditSoldierRecord(EditSoldierRecord* soldier) {
  if (soldier == nullptr) return;
  // bytes[] holds record bytes 2..10, tail[] 14..19.
  soldier->bytes[7 - 2] = 0;
  soldier->bytes[8 - 2] = 0;
  soldier->bytes[9 - 2] = 2;
  soldier->bytes[10 - 2] = 192;
  soldier->tail[14 - 14] = 1;
  soldier->tail[15 - 14] = 0;
  soldier->tail[16 - 14] = 48;
  StoreFittedText(soldier->text, kEditShortTextBytes, GetEditDataTableText(kDefaultMarkText));
  soldier->tail[17 - 14] = 0;
}

void InitEditFlagRecord(EditFlagRecord* flag) {
  if (flag == nullptr) return;
  // bytes[] holds record bytes 5..15; the two words are little-endian.
  flag->bytes[9 - 5] = 1;
  flag->bytes[10 - 5] = 0;
  flag->bytes[5 - 5] = 207;
  flag->bytes[6 - 5] = 0;
  flag->bytes[11 - 5] = 7;
  StoreFittedText(flag->text, kEditShortTextBytes, GetEditDataTableText(kDefaultMarkText));
  flag->bytes[12 - 5] = 0;
}

void InitNewEditArmy(EditArmyRecord* army) {
  if (army == nullptr) return;
  StoreFittedText(army->name, kArmyNameBytes, GetEditDataTableText(kDefaultArmyName));
  std::fill(std::begin(army->officers), std::end(army->officers), int16_t{-1});
  army->flagIndex = kArmyNoIndex;
  army->horseIndex = kArmyNoIndex;
  army->soldierIndex = kArmyNoIndex;
}

// ==================================================== armies and horses

void SelectEditArmySlot(int32_t slot) {
  if (GetEditTable() == nullptr) return;
  if (slot == -1) {
    SetEditCurrent(EDIT_CURRENT_ARMY, -1);
    return;
  }
  if (slot >= 0 && slot < kEditWorkArmyCount) SetEditCurrent(EDIT_CURRENT_ARMY, slot);
  EditArmyRecord* army = GetEditArmyRecord(-1);
  if (army == nullptr) return;
  // The saved copy is taken before a new army is made, so that the new
  // one counts as a change until it is saved.
  CopyCurrentEditRecord(0, EDIT_KIND_ARMY);
  if (!IsEditArmyInUse(army)) {
    SetEditArmyInUse(army, true);
    InitNewEditArmy(army);
  }
  CopyCurrentEditRecord(1, EDIT_KIND_ARMY);
}

const char* GetEditHorseNameText(int32_t slot) {
  if (slot == -1) {
    const int32_t current = GetEditCurrent(EDIT_CURRENT_HORSE);
    return GetEditTableHorse(current) != nullptr ? GetEditTableHorseName(current) : kEmptyText;
  }
  const EditHorseRecord* horse = GetEditTableHorse(slot);
  if (horse == nullptr) return kEmptyText;
  return IsEditHorseInUse(horse) ? GetEditTableHorseName(slot) : GetEditDataText(kUnnamedHorseText);
}

// ==================================================== the modified officer

namespace {

constexpr int32_t kWeaponLimit = 4944;
constexpr int32_t kPartModelLimit = 468;

// Edit officer n's master row; null past the character table.
const CharacterRecord* PersonRow(int32_t officer) {
  if (officer < 0 || officer >= kEditWorkOfficerCount) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), kCreatedCharacterFirst + officer);
}

int32_t InRangeOr(int32_t value, int32_t limit) { return value >= 0 && value < limit ? value : -1; }

int32_t ModelIndex(int32_t model) { return InRangeOr(model, 239); }

}  // namespace

bool IsEditOfficerModified(int32_t officer) {
  const EditOfficerRecord* record = GetEditTableOfficer(officer);
  const EditOfficerRecord* saved = GetEditWorkOfficer(0);
  if (record == nullptr || saved == nullptr) return false;
  if (!IsSameEditOfficerFull(&record->data, &saved->data)) return true;
  if (record->data.reference != saved->data.reference) return true;
  const CharacterRecord* row = PersonRow(officer);
  if (row == nullptr) return false;
  // The saved officer copy's appearance block is the saved copy of its
  // master row.
  const EditAppearanceBlock& copy = saved->appearance;
  if (InRangeOr(row->weapon, kWeaponLimit) != InRangeOr(copy.weapon, kWeaponLimit)) return true;
  if (row->value18 != copy.value18) return true;
  if (ModelIndex(row->model) != ModelIndex(copy.model)) return true;
  for (int32_t i = 0; i < kCharacterLookWords; ++i) {
    if (InRangeOr(row->lookWords[i], kPartModelLimit) != InRangeOr(copy.lookWords[i], kPartModelLimit)) return true;
  }
  return false;
}

// ==================================================== model view and voice

namespace {

// First models of the four bands of ten of a male officer; a female
// officer's bands start ten later.
constexpr int32_t kBodyBandFirst[4] = {149, 169, 189, 209};
constexpr int32_t kBodyBandSize = 10;
constexpr uint16_t kFemaleBit = 0x2;

// The lead actor's action module; null without the actor.
CActModuleActionBase* LeadAction() {
  ActorManager* manager = GetActorManager();
  CActDataBase* lead = manager != nullptr ? manager->actors[0] : nullptr;
  return lead != nullptr ? lead->GetAction() : nullptr;
}

constexpr uint32_t kActionFlag2000 = 0x2000;

// Resets the action and stores `action`, the flag 0x2000 cleared.
void StoreAction(CActModuleActionBase* action, uint32_t value) {
  action->ClearNodeTableSelector();
  action->modeWord = value & ~kActionFlag2000;
}

}  // namespace

int32_t GetEditOfficerModelIndex(int32_t officer) {
  const CharacterRecord* row = PersonRow(officer);
  return row != nullptr ? GetCharacterField(row, CHARACTER_MODEL) : -1;
}

int32_t GetEditOfficerBodyChoice(int32_t officer) {
  const EditOfficerRecord* record = GetEditTableOfficer(officer);
  const int32_t model = GetEditOfficerModelIndex(officer);
  if (record == nullptr || model < 0) return 0;
  const int32_t shift = (record->data.flags & kFemaleBit) != 0 ? kBodyBandSize : 0;
  for (int32_t band = 0; band < 4; ++band) {
    const int32_t first = kBodyBandFirst[band] + shift;
    if (model >= first && model < first + kBodyBandSize) return band * kBodyBandSize + model - first;
  }
  return 0;
}

int32_t GetBodyPartModelIdOf(int32_t officer, int32_t partType) {
  const EditOfficerRecord* record = GetEditTableOfficer(officer);
  return record != nullptr ? GetBodyPartModelId(record, partType) : -1;
}

int32_t SetEditOfficerVoiceModel(int32_t officer) {
  const int32_t model = GetEditOfficerModelIndex(officer);
  RequestVoiceTypeBank(model);
  return model;
}

void SetPreviewPoseA(int32_t officer, int32_t pose) {
  if (PersonRow(officer) == nullptr || (pose != 0 && pose != 1)) return;
  if (CActModuleActionBase* action = LeadAction()) StoreAction(action, pose == 0 ? 17 : 18);
}

void SetPreviewPoseB(int32_t officer, int32_t pose) {
  const CharacterRecord* row = PersonRow(officer);
  if (row == nullptr) return;
  switch (pose) {
    case 0: SetLeadActorActionModeGlobal(false, 12); return;
    case 1:
    case 3: {
      CActModuleActionBase* action = LeadAction();
      if (action != nullptr) StoreAction(action, pose == 1 ? 15 : 19);
      return;
    }
    case 2: {
      CActModuleActionBase* action = LeadAction();
      if (action == nullptr) return;
      // The choice the action mode 14 makes: a model whose third part word
      // (byte 20) is at most 101 takes variant 3 and action 14.
      if (row->lookWords[2] <= 101) {
        action->ClearNodeTableSelector();
        action->SetNodeTableSelector(3);
        action->modeWord = 14;
      } else {
        StoreAction(action, 16);
      }
      return;
    }
    default: return;
  }
}

void SetPreviewNeutralStance() {
  if (CActModuleActionBase* action = LeadAction()) StoreAction(action, 2);
}
