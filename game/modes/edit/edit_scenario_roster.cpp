/*
 * Matches stored created officers against the scenario's slots by content, writes or resets a slot
 * together with its realm officer, and flips one flag bit per officer for the selectable list.
 * DecideCreatedOfficer either writes a new officer at once or reports the matching slot, and in
 * that case nothing changes until ConfirmReplaceCreatedOfficer is called. Removal repeats its own
 * check inside the confirming call. The functions share the edit officer table and the realm
 * officers' live blocks and cache neither.
 */
#include "game/modes/edit/edit_scenario_roster.h"

#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"

namespace {

constexpr int32_t kFirstSlotOfficer = 850;
constexpr int32_t kSelectableBit = 0;
constexpr int8_t kStateInPlay = 1;
constexpr int8_t kStateNotInScenario = 0;
constexpr int32_t kValueMax = 1000;

EditOfficerData* Slot(int32_t slot) {
  if (slot < 0 || slot >= kScenarioCreatedSlots) return nullptr;
  return GetEditOfficerEntry(GetEditOfficerTable(), slot);
}

// A slot that cannot be reached also counts as not in use, so false alone does not mean that the
// slot can be written.
bool IsSlotInUse(int32_t slot) {
  const EditOfficerData* data = Slot(slot);
  return data != nullptr && IsEditOfficerInUse(data);
}

const EditOfficerRecord* StoredInUse(int32_t created) {
  if (created < 0 || created >= kScenarioCreatedSlots) return nullptr;
  const EditOfficerRecord* record = GetStoredEditOfficer(created);
  return record != nullptr && IsEditOfficerInUse(&record->data) ? record : nullptr;
}

// The stored record names its own realm officer 850 + created; in the
// scenario it becomes officer 850 + slot, so the copy written names that
// one, and the officer values land on the slot's officer instead of on
// whichever officer holds the number of the created officer.
void WriteCreatedOfficer(const EditOfficerRecord& stored, int32_t slot) {
  EditOfficerRecord record = stored;
  // Slot 3 gives officer 853, and the last slot, 849, gives 1699, which fits the 16-bit field.
  record.appearance.officer = static_cast<int16_t>(kFirstSlotOfficer + slot);
  StoreEditOfficerSlot(slot, &record);
}

// A value out of range leaves the field as it was instead of being clamped. Testing before the
// cast also keeps -1 from being stored as 65535.
void StoreWithin(uint16_t* field, int32_t value, int32_t low) {
  if (value >= low && value <= kValueMax) *field = static_cast<uint16_t>(value);
}

}  // namespace

// ------------------------------------------------- the created-officer slots

int32_t FindFreeScenarioSlot() {
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) {
    // The null test keeps an unreachable slot from passing as free, since IsSlotInUse is false for
    // it too.
    if (Slot(slot) != nullptr && !IsSlotInUse(slot)) return slot;
  }
  return -1;
}

int32_t FindCreatedOfficerSlot(int32_t created) {
  const EditOfficerRecord* record = StoredInUse(created);
  if (record == nullptr) return -1;
  int32_t found = -1;
  for (int32_t slot = 0; slot < kScenarioCreatedSlots; ++slot) {
    // The loop does not stop at a match, so with equal officers in slots 4 and 9 the result is 9.
    if (IsSlotInUse(slot) && IsSameEditOfficer(&record->data, Slot(slot))) found = slot;
  }
  return found;
}

CreatedOfficerAddition DecideCreatedOfficer(int32_t created) {
  CreatedOfficerAddition out;
  // The table is tested here so that its absence gives -1 and is not reported as a lack of free
  // slots.
  if (StoredInUse(created) == nullptr || GetEditOfficerTable() == nullptr) {
    out.text = -1;
    return out;
  }
  out.slot = FindCreatedOfficerSlot(created);
  if (out.slot >= 0) {
    out.replaces = true;
    return out;
  }
  out.slot = AddCreatedOfficer(created);
  if (out.slot < 0) out.text = kTextNoFreeScenarioSlot;
  return out;
}

int32_t AddCreatedOfficer(int32_t created) {
  const EditOfficerRecord* record = StoredInUse(created);
  if (record == nullptr) return -1;
  const int32_t slot = FindFreeScenarioSlot();
  if (slot < 0) return -1;
  WriteCreatedOfficer(*record, slot);
  // This has to follow the write, because the record just written carries the stored officer's own
  // reference.
  Slot(slot)->reference = -1;
  if (OfficerRecord* officer = GetRealmOfficer(kFirstSlotOfficer + slot)) officer->live.state = kStateInPlay;
  CopyCreatedOfficerValues(created, slot);
  return slot;
}

bool ConfirmReplaceCreatedOfficer(int32_t created, int32_t slot) {
  const EditOfficerRecord* record = StoredInUse(created);
  // The match is tested again, so a slot emptied or refilled since the question was asked is
  // refused before anything is written.
  if (record == nullptr || !IsSlotInUse(slot) || !IsSameEditOfficer(&record->data, Slot(slot))) return false;
  // The link is saved before the write and put back after it. Unlike an addition, a replacement
  // leaves the realm officer's state alone.
  const int16_t link = Slot(slot)->reference;
  WriteCreatedOfficer(*record, slot);
  Slot(slot)->reference = link;
  CopyCreatedOfficerValues(created, slot);
  return true;
}

void CopyCreatedOfficerValues(int32_t created, int32_t slot) {
  if (slot < 0 || slot >= kScenarioCreatedSlots) return;
  OfficerRecord* officer = GetRealmOfficer(kFirstSlotOfficer + slot);
  if (officer == nullptr) return;
  OfficerStateBlock* live = &officer->live;
  const EditOfficerRecord* record =
      created >= 0 && created < kScenarioCreatedSlots ? GetStoredEditOfficer(created) : nullptr;
  // Only the first three values get fallbacks; statW4 keeps what it held.
  if (record == nullptr) {
    live->statW1 = 0;
    live->statW2 = 1;
    live->statW3 = 1;
    return;
  }
  const int16_t* stats = record->appearance.stats;
  // The array starts at 0, so the order passed is third, first, second stat, the same as in
  // RefreshOfficerBaseValues.
  StoreOfficerBaseStats(live, stats[2], stats[0], stats[1]);
  StoreWithin(&live->statW4, record->officer.wordB, 0);
}

int32_t CheckRemoveCreatedOfficer(int32_t slot) {
  if (!IsSlotInUse(slot)) return -1;
  const OfficerRecord* officer = GetRealmOfficer(kFirstSlotOfficer + slot);
  if (officer != nullptr && officer->live.extra != -1) return kTextCreatedOfficerPlaced;
  int32_t list[kOfficerCount];
  // Equality is refused because the removal itself takes one officer out: with a minimum of 10, 10
  // in play is too few and 11 leaves exactly 10. The list has room for every officer, though only
  // its count is used.
  if (ListOfficersByState(list, kStateInPlay) <= GetParameterAInt(kMinimumOfficersParam)) {
    return kTextTooFewOfficersInPlay;
  }
  return 0;
}

bool ConfirmRemoveCreatedOfficer(int32_t slot) {
  if (CheckRemoveCreatedOfficer(slot) != 0) return false;
  // The check must come first, since it reads the in-use mark that Init resets.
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

// Toggling writes straight to the live officers, so the snapshot has to be taken before the first
// toggle. A later call overwrites the earlier flags.
void TakeSelectableSnapshot(SelectableSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  for (int32_t officer = 0; officer < kScenarioSelectableOfficers; ++officer) {
    snapshot->flags[officer] = IsOfficerSelectable(officer) ? 1 : 0;
  }
  snapshot->taken = true;
}

// Clearing without restoring keeps the toggles made so far, and a later restore then returns
// false.
void ClearSelectableSnapshot(SelectableSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  for (uint8_t& flag : snapshot->flags) flag = 0;
  snapshot->taken = false;
}

bool RestoreSelectableSnapshot(SelectableSnapshot* snapshot) {
  // Without the taken test, a snapshot never filled would switch off the flag of every officer it
  // covers.
  if (snapshot == nullptr || !snapshot->taken) return false;
  for (int32_t officer = 0; officer < kScenarioSelectableOfficers; ++officer) {
    if (OfficerRecord* record = GetRealmOfficer(officer)) {
      SetOfficerStateFlag(&record->live, kSelectableBit, snapshot->flags[officer] != 0);
    }
  }
  ClearSelectableSnapshot(snapshot);
  return true;
}
