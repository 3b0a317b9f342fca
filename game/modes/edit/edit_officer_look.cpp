/*
 * Keeps an edit officer's record, its character row and its realm officer in step, and builds the
 * editor's undo copies on top of that. Storing pulls the row and realm officer into the record;
 * restoring pushes the record out and recomputes the values that depend on ability type and weapon
 * type. Taking one of the backups stores first, so that edits made on the row are included, and
 * going back to a copy restores first, so that the undone edits on the row cannot return. Swapping
 * either order loses data.
 */
#include "game/modes/edit/edit_officer_look.h"

// Sections: lookups, look and row, record copies.

#include <climits>
#include <cstring>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/edit/model_viewer_context.h"

// ================================================================= lookups

namespace {

// While set, byteGroup1 and byteG of the officer block belong to the record and survive both
// modes; while clear, the derivation overwrites them with fixed values.
constexpr uint16_t kOwnOfficerValuesBit = 0x40;
constexpr uint16_t kFemaleBit = 0x2;
constexpr int32_t kFirstEditPerson = 1020;
constexpr int32_t kLastPerson = 2269;
constexpr int32_t kOfficerTypeCount = 13;
constexpr int32_t kSavedOfficerSlots = 850;

OfficerRecord* RealmOfficer(int32_t officer) {
  return IsOfficer(officer) ? GetOfficerRecord(GetOfficerTable(), officer) : nullptr;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Stores `value` into a 16-bit field when it lies in low..high.
void StoreIn(int16_t* field, int32_t value, int32_t low, int32_t high) {
  // An out-of-range value is dropped, not clamped. DeriveEditOfficerRow relies on this: its
  // INT32_MIN for a missing table entry lies below every range used there.
  if (InRange(value, low, high)) *field = static_cast<int16_t>(value);
}
void StoreIn(uint16_t* field, int32_t value, int32_t low, int32_t high) {
  if (InRange(value, low, high)) *field = static_cast<uint16_t>(value);
}
// A byte field that takes 0..127 or -1.
void StoreSmall(int8_t* field, int32_t value) {
  if (InRange(value, -1, 127)) *field = static_cast<int8_t>(value);
}

// Both look modes end with the officer word of edit officer n.
void StampOfficerWord(EditOfficerRecord* record, CharacterRecord* row, int32_t n) {
  // The highest slot, 1199, gives 2049, which fits the 16-bit field.
  const int16_t own = static_cast<int16_t>(kFirstCreatedOfficer + n);
  record->appearance.officer = own;
  row->officer = own;
}

}  // namespace

// ============================================================ look and row

CharacterRecord* GetEditOfficerRow(int32_t n) {
  if (n < 0 || n >= kEditWorkOfficerCount) return nullptr;
  return GetCharacterRecord(GetCharacterTable(), kCreatedCharacterFirst + n);
}

void StoreEditOfficerLook(int32_t n, EDIT_LOOK_MODE_ID mode) {
  EditOfficerRecord* record = GetEditTableOfficer(n);
  CharacterRecord* row = GetEditOfficerRow(n);
  if (record == nullptr || row == nullptr) return;
  if (mode == EDIT_LOOK_RESTORE) {
    // The record's own officer word first: a copy never taken, or one from
    // another slot, names another officer, whose block the copy and the
    // derivation would overwrite.
    StampOfficerWord(record, row, n);
    CopyEditAppearanceToCharacter(&record->appearance, row);
    if (OfficerRecord* officer = RealmOfficer(row->officer)) officer->master = record->officer;
    DeriveEditOfficerRow(n);
  } else if (mode == EDIT_LOOK_STORE) {
    // The row's officer word is used as it stands, before the stamp at the end, so the values come
    // from the officer the row names at this moment.
    OfficerRecord* officer = RealmOfficer(row->officer);
    // The record's own values go out first because the officer block is then replaced whole from
    // the realm officer; without this step they would be lost there.
    if (officer != nullptr && (record->data.flags & kOwnOfficerValuesBit) != 0) {
      for (int32_t i = 0; i < 4; ++i) {
        // Read as unsigned, -1 becomes 255 and is let through, 40 stays 40, and -5 becomes 251 and
        // is refused.
        const uint8_t value = static_cast<uint8_t>(record->officer.byteGroup1[i]);
        if (value < 128 || value == 255) officer->master.byteGroup1[i] = static_cast<int8_t>(value);
      }
      if (InRange(record->officer.byteG, -1, 99)) officer->master.byteG = record->officer.byteG;
    }
    CopyEditAppearanceFromCharacter(row, &record->appearance);
    if (officer != nullptr) record->officer = officer->master;
  } else {
    return;
  }
  StampOfficerWord(record, row, n);
}

void StoreAllEditOfficerLooks() {
  for (int32_t n = 0; n < kEditOfficerCount; ++n) StoreEditOfficerLook(n, EDIT_LOOK_RESTORE);
}

void DeriveEditOfficerRow(int32_t n) {
  EditOfficerRecord* record = GetEditTableOfficer(n);
  CharacterRecord* row = GetEditOfficerRow(n);
  if (record == nullptr || row == nullptr) return;
  const int32_t type = record->data.officerClass < kOfficerTypeCount ? record->data.officerClass : 0;
  const Table13Record* entry = GetTable13Record(GetTable13Table(), type);
  // The type's values; a missing table leaves every field they feed.
  auto e = [entry](int32_t i) -> int32_t { return entry != nullptr ? entry->words[i] : INT32_MIN; };
  EditAppearanceBlock& look = record->appearance;
  const WeaponTypeRecord* weaponType =
      InRange(look.weaponType, 0, 124) ? GetWeaponTypeRecord(GetWeaponTypeTable(), look.weaponType) : nullptr;

  if (InRange(look.model, kEditFirstWordModel, kEditFirstWordModel + kEditModelWordCount - 1)) {
    const int32_t value = GetEditModelWord(look.model);
    if (InRange(value, 0, 126)) look.byte30 = static_cast<int8_t>(value);
  }
  // Table words and stats indexes part after 3: words 0 to 3 feed stats 0 to 3, but words 4, 5 and
  // 6 feed stats 5, 6 and 7, and stats[4] is fixed at 40. Where the lower bound is 1, a table
  // value of 0 leaves the old stat in place.
  StoreIn(&look.stats[2], e(2), 0, 1000);
  StoreIn(&look.stats[3], e(3), 0, 1500);
  StoreIn(&look.stats[0], e(0), 1, 1000);
  StoreIn(&look.stats[1], e(1), 1, 1000);
  StoreIn(&look.stats[6], e(5), 1, 500);
  StoreIn(&look.stats[7], e(6), 1, 500);
  StoreIn(&look.stats[5], e(4), 1, 500);
  look.value27 = 5;
  look.stats[4] = 40;
  look.byte31 = 1;
  // Unlike the stats above, these two bytes do not keep their old value: without a weapon type, or
  // with a byte out of range, they become -1.
  look.byte32 = weaponType != nullptr && InRange(weaponType->byteC, 0, 49) ? weaponType->byteC : int8_t{-1};
  look.byte34 = weaponType != nullptr && InRange(weaponType->byteD, 0, 7) ? weaponType->byteD : int8_t{-1};
  look.animal = 0;
  look.byte35 = 0;
  // Bytes 60, 61 and 63 of the row: the flags word's low, second and top
  // bytes.
  look.flags |= 0x6u | 0x200u | 0x80000000u;
  look.value29 = -1;
  look.rank = 1;
  look.byte36 = 4;
  look.costume = 0;
  // Slot 0 gives 1020 and slot 1199 gives 2219, both within the limit. This number differs from
  // the 850 + n under which the viewer shows the officer.
  if (kFirstEditPerson + n <= kLastPerson) look.person = static_cast<int16_t>(kFirstEditPerson + n);
  // Copied only now that the look block is complete. The block's officer word travels with it and
  // selects the realm officer looked up next.
  CopyEditAppearanceToCharacter(&look, row);

  OfficerRecord* officer = RealmOfficer(row->officer);
  if (officer == nullptr) return;
  StoreIn(&officer->live.statW1, e(2), 0, 1000);
  StoreIn(&officer->live.statW2, e(0), 1, 1000);
  StoreIn(&officer->live.statW3, e(1), 1, 1000);
  StoreIn(&officer->live.statW4, e(7), 0, 1000);

  OfficerMasterPart& block = record->officer;
  block.byteD = (record->data.flags & kFemaleBit) != 0 ? 1 : 0;
  block.byteE = 0;
  block.byteF = 0;
  for (int8_t& byte : block.byteGroup3) byte = -1;
  block.wordA = -1;
  // The same table word fed live.statW4 with a limit of 1000; here it is 999, so a value of 1000
  // sets that stat but leaves wordB unchanged.
  StoreIn(&block.wordB, e(7), 0, 999);
  for (int32_t i = 0; i < 4 && weaponType != nullptr; ++i) {
    // A weapon stat above 100 leaves its entry alone, as does a missing weapon type for all four.
    if (weaponType->stats[i] <= 100) block.valueGroup[i] = weaponType->stats[i];
  }
  StoreSmall(&block.byteGroup2[0], e(8));
  StoreSmall(&block.byteGroup2[1], e(9));
  if ((record->data.flags & kOwnOfficerValuesBit) == 0) {
    for (int8_t& byte : block.byteGroup1) byte = -1;
    block.byteG = 24;
  }
  // `block` refers to the record's own officer block, so the record and the realm officer end up
  // with the same values.
  officer->master = block;
}

// ============================================================ record copies

namespace {

enum EditCopySlot : int32_t { kSavedCopy = 0, kCommittedCopy = 1, kPageBackup = 2, kListBackup = 3 };

void TakeCopy(int32_t copy) {
  // The store acts on the selected officer, but the copy is of the current record. Row edits reach
  // the copy only while both name the same slot.
  StoreEditOfficerLook(GetSelectedEditOfficer(), EDIT_LOOK_STORE);
  const EditOfficerRecord* record = GetEditTableOfficer(GetEditCurrent(EDIT_CURRENT_OFFICER));
  EditOfficerRecord* target = GetEditWorkOfficer(copy);
  if (record != nullptr && target != nullptr) std::memcpy(target, record, sizeof *target);
}

void RestoreCopy(int32_t copy) {
  const int32_t current = GetEditCurrent(EDIT_CURRENT_OFFICER);
  EditOfficerRecord* record = GetEditTableOfficer(current);
  const EditOfficerRecord* source = GetEditWorkOfficer(copy);
  if (record == nullptr || source == nullptr) return;
  std::memcpy(record, source, sizeof *record);
  // Has to come before the store below: the row still holds the edits being undone, and storing it
  // first would write them back into the record.
  StoreEditOfficerLook(current, EDIT_LOOK_RESTORE);
  const int32_t n = GetSelectedEditOfficer();
  // A selected slot from 850 up ends here: the record is already restored, only the second store
  // and the viewer refresh are left out.
  if (n < 0 || n >= kSavedOfficerSlots) return;
  StoreEditOfficerLook(n, EDIT_LOOK_STORE);
  SetViewerPerson(GetModelViewerContext(), kCreatedCharacterFirst + n, true, true);
}

}  // namespace

// Each level has its own copy and a restore only reads it, so reverting the list backup leaves the
// page backup usable.
void CommitEditRecord() { TakeCopy(kCommittedCopy); }
void BackupEditRecord() { TakeCopy(kPageBackup); }
void BackupEditRecordForList() { TakeCopy(kListBackup); }

void RestoreCommittedEditRecord() { RestoreCopy(kCommittedCopy); }
void RevertEditRecord() { RestoreCopy(kPageBackup); }
void RevertEditRecordForList() { RestoreCopy(kListBackup); }
void RevertEditRecordToSaved() { RestoreCopy(kSavedCopy); }

// Copies the record without storing the look first. Row edits not yet stored are left out of the
// saved copy, and the next IsEditOfficerChanged stores them and reports a difference.
void TakeSavedEditRecord() {
  const EditOfficerRecord* record = GetEditTableOfficer(GetEditCurrent(EDIT_CURRENT_OFFICER));
  EditOfficerRecord* saved = GetEditWorkOfficer(kSavedCopy);
  if (record == nullptr || saved == nullptr) return;
  std::memcpy(saved, record, sizeof *saved);
}

bool IsEditOfficerChanged() {
  const int32_t current = GetEditCurrent(EDIT_CURRENT_OFFICER);
  const EditOfficerRecord* record = GetEditTableOfficer(current);
  const EditOfficerRecord* saved = GetEditWorkOfficer(kSavedCopy);
  if (record == nullptr || saved == nullptr) return false;
  // The pages write the master row directly: the record holds those
  // values only once the look is stored.
  StoreEditOfficerLook(current, EDIT_LOOK_STORE);
  // Every byte counts, not just what the pages show. A newly made officer differs at once, because
  // PrepareEditSlot took the saved copy while the slot was still unused.
  return std::memcmp(record, saved, sizeof *record) != 0;
}
