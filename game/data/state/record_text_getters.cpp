/*
 * Finds the officer or person index behind a game-state record or id, then asks the text tables
 * for the name. A null officer record or an unusable character goes on as -1, which leaves the
 * fallback text to the tables. A created officer instead falls back to an empty string here.
 */
#include "game/data/state/record_text_getters.h"

#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"

const char* GetOfficerName(const OfficerRecord* record) {
  return GetOfficerNameAlt(record != nullptr ? record->index : -1);
}

const char* GetOfficerNameByField(const GrowthRecord* record) {
  return GetOfficerNameAlt(GetGrowthOwnerOfficer(record));
}

const char* GetCharacterPersonName(int32_t character) {
  int32_t person = -1;
  if (character >= 0 && character < kCharacterCount) {
    const CharacterRecord* record =
        GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), character);
    if (record != nullptr) person = record->person;
  }
  return GetPersonName(person >= 0 && person < kRootPersonCount ? person : -1);
}

const char* GetEditOfficerName(int32_t officer) {
  const EditOfficerData* data =
      GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), officer - kEditOfficerEntryPerson);
  if (data == nullptr) return "";
  if (data->reference >= 0 && data->reference < kCharacterCount) return GetCharacterPersonName(data->reference);
  // The search stops at the field's end, so text without a terminator is not handed out as a C
  // string. The pointer returned leads into the table's own entry.
  return std::memchr(data->name, 0, kEditNameBytes) != nullptr ? data->name : "";
}
