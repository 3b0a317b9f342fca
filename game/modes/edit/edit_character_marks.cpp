/*
 * Keeps edit officers from sharing a character: the reference word in each edit officer's record
 * decides, and the menu's used array is a copy derived from those words. Linking resolves a list
 * entry to an officer, then to a character, and stores it if no slot holds it. Linking and
 * clearing both write the record first and then rebuild the marks, which are read back from the
 * records.
 */
#include "game/modes/edit/edit_character_marks.h"

#include <bitset>
#include <cstdint>
#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/modes/edit/edit_menu_work.h"

void MarkUsedEditCharacters() {
  EditMenuWork* work = GetEditMenuWork();
  if (work == nullptr) return;
  // Collecting the taken characters first means one pass over the slots serves all entries. If
  // slot 3 holds character 40, each entry whose officer maps to 40 gets its mark.
  std::bitset<kRootCharacterCount> taken;
  for (int32_t n = 0; n < kEditMarkedOfficers; ++n) {
    const EditOfficerRecord* record = GetEditTableOfficer(n);
    if (record == nullptr) continue;
    const int32_t character = record->data.reference;
    if (character >= 0 && character < kRootCharacterCount) taken.set(static_cast<size_t>(character));
  }
  std::memset(work->used, 0, sizeof(work->used));
  for (int32_t i = 0; i < kEditMenuCharaEntries; ++i) {
    const int32_t officer = work->entryOfficers[i];
    if (officer < 0 || officer >= kOfficerCount) continue;
    // -1 for an officer without a character.
    const int32_t character = GetRootOfficerCharacter(officer);
    if (character >= 0 && taken.test(static_cast<size_t>(character))) work->used[i] = 1;
  }
}

namespace {

EditOfficerRecord* UsedMarkedOfficer(int32_t slot) {
  if (slot < 0 || slot >= kEditMarkedOfficers) return nullptr;
  EditOfficerRecord* record = GetEditTableOfficer(slot);
  return record != nullptr && IsEditOfficerInUse(&record->data) ? record : nullptr;
}

}  // namespace

bool HasEditOfficerLink(int32_t slot) {
  const EditOfficerRecord* record = UsedMarkedOfficer(slot);
  return record != nullptr && record->data.reference >= 0 && record->data.reference < kRootCharacterCount;
}

bool LinkEditOfficerCharacter(int32_t slot, int32_t entry) {
  EditOfficerRecord* record = UsedMarkedOfficer(slot);
  const EditMenuWork* work = GetEditMenuWork();
  if (record == nullptr || work == nullptr || entry < 0 || entry >= kEditMenuCharaEntries) return false;
  const int32_t officer = work->entryOfficers[entry];
  if (officer < 0 || officer >= kOfficerCount) return false;
  const int32_t character = GetRootOfficerCharacter(officer);
  if (character < 0 || character >= kRootCharacterCount) return false;
  // The marks may be stale (a slot changed since they were built): the
  // slots themselves decide whether the character is taken.
  for (int32_t n = 0; n < kEditMarkedOfficers; ++n) {
    // Use is not tested here, so an unused slot still holding the reference blocks the character
    // too.
    const EditOfficerRecord* other = GetEditTableOfficer(n);
    if (other != nullptr && other->data.reference == character) return false;
  }
  // The range check above keeps the value below kRootCharacterCount, so it fits 16 bits.
  record->data.reference = static_cast<int16_t>(character);
  MarkUsedEditCharacters();
  return true;
}

bool ClearEditOfficerLink(int32_t slot) {
  if (!HasEditOfficerLink(slot)) return false;
  // HasEditOfficerLink has just found this record, so the pointer is not null.
  GetEditTableOfficer(slot)->data.reference = -1;
  MarkUsedEditCharacters();
  return true;
}
