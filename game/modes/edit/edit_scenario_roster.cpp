#include "game/modes/edit/edit_scenario_roster.h"

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"

namespace {

constexpr int32_t kFirstSlotOfficer = 850;
constexpr int32_t kSelectableBit = 0;
constexpr int8_t kStateInPlay = 1;
constexpr int8_t kStateNotInScenario = 0;

EditOfficerData* Slot(int32_t slot) {
  if (slot < 0 || slot >= kScenarioCreatedSlots) return nullptr;
  return GetEditOfficerEntry(GetEditOfficerTable(), slot);
}

bool IsSlotInUse(int32_t slot) {
  const EditOfficerData* data = Slot(slot);
  return data != nullptr && IsEditOfficerInUse(data);
}

}  // namespace

// ------------------------------------------------- the created-officer slots

int32_t FindFreeScenarioSlot() {
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) {
    if (Slot(slot) != nullptr && !IsSlotInUse(slot)) return slot;
  }
  return -1;
}

int32_t CheckRemoveCreatedOfficer(int32_t slot) {
  if (!IsSlotInUse(slot)) return -1;
  const OfficerRecord* officer = GetRealmOfficer(kFirstSlotOfficer + slot);
  if (officer != nullptr && officer->live.extra != -1) return kTextCreatedOfficerPlaced;
  int32_t list[kOfficerCount];
  if (ListOfficersByState(list, kStateInPlay) <= GetParameterAInt(kMinimumOfficersParam)) {
    return kTextTooFewOfficersInPlay;
  }
  return 0;
}

bool ConfirmRemoveCreatedOfficer(int32_t slot) {
  if (CheckRemoveCreatedOfficer(slot) != 0) return false;
  EditOfficer::Init(Slot(slot));
  if (OfficerRecord* officer = GetRealmOfficer(kFirstSlotOfficer + slot)) officer->live.state = kStateNotInScenario;
  return true;
}

// --------------------------------------------------- the selectable officers

bool IsOfficerSelectable(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && TestOfficerStateFlag(&record->live, kSelectableBit);
}

bool ToggleSelectableOfficer(int32_t officer) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return false;
  SetOfficerStateFlag(&record->live, kSelectableBit, !TestOfficerStateFlag(&record->live, kSelectableBit));
  return true;
}

int32_t CountSelectableOfficers() {
  int32_t count = 0;
  for (int32_t officer = 0; officer < kScenarioSelectableOfficers; ++officer) count += IsOfficerSelectable(officer);
  return count;
}

void TakeSelectableSnapshot(SelectableSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  for (int32_t officer = 0; officer < kScenarioSelectableOfficers; ++officer) {
    snapshot->flags[officer] = IsOfficerSelectable(officer) ? 1 : 0;
  }
  snapshot->taken = true;
}

void ClearSelectableSnapshot(SelectableSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  for (uint8_t& flag : snapshot->flags) flag = 0;
  snapshot->taken = false;
}

bool RestoreSelectableSnapshot(SelectableSnapshot* snapshot) {
  if (snapshot == nullptr || !snapshot->taken) return false;
  for (int32_t officer = 0; officer < kScenarioSelectableOfficers; ++officer) {
    if (OfficerRecord* record = GetRealmOfficer(officer)) {
      SetOfficerStateFlag(&record->live, kSelectableBit, snapshot->flags[officer] != 0);
    }
  }
  ClearSelectableSnapshot(snapshot);
  return true;
}
