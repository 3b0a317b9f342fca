#include "game/realm/edit_officer_sync.h"

#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"

namespace {

constexpr int32_t kFirstEditCharacter = 850;
constexpr int32_t kLastEditCharacter = 2049;

}  // namespace

int32_t GetEditSlotOfficer(int32_t slot) {
  if (slot < 0 || slot >= kEditOfficerEntryCount) return -1;
  const CharacterRecord* character = GetCharacterRecord(
      static_cast<const CharacterTable*>(GetCharacterTable()), kFirstEditCharacter + slot);
  if (character == nullptr) return -1;
  const int32_t officer = character->officer;
  return officer >= 0 && officer <= kLastOfficer ? officer : -1;
}

bool SyncEditOfficersToRealm(EditOfficerRecord* table, int32_t count) {
  const EditOfficerTable* edit = GetEditOfficerTable();
  CharacterTable* characters = GetCharacterTable();
  const OfficerTable* officers = GetOfficerTable();
  if (table == nullptr || count <= 0 || edit == nullptr || characters == nullptr || officers == nullptr) return false;
  static_assert(sizeof(EditAppearanceBlock) <= sizeof(CharacterRecord));
  for (int32_t slot = 0; slot < kRealmEditSlots && slot < count; ++slot) {
    EditOfficerRecord entry;
    EditOfficer::InitWithParts(&entry);
    entry.data = edit->officers[slot];
    // The look part is the character record's head, byte for byte.
    if (const CharacterRecord* character = GetCharacterRecord(characters, kFirstEditCharacter + slot)) {
      std::memcpy(&entry.appearance, character, sizeof(entry.appearance));
    }
    entry.officer = officers->records[kFirstEditCharacter + slot].master;
    table[slot] = entry;
  }
  for (int32_t row = kFirstEditCharacter; row <= kLastEditCharacter; ++row) {
    const CharacterRecord* now = GetCharacterRecord(characters, row);
    CharacterRecord* kept = GetCharacterDefaultRecord(characters, row);
    if (now != nullptr && kept != nullptr) *kept = *now;
  }
  return true;
}
