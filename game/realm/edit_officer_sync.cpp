/*
 * Carries created officers between whole entries (edit data, look, officer values) and the realm's
 * three tables that hold those parts separately, and puts them in place of existing officers.
 * BuildRealmEntry gathers an entry from the tables and StoreEditOfficerSlot takes one apart again,
 * and the import functions go through that store. Slot n is tied to character row 850 + n. The
 * placement functions resolve an officer's `reference`, a character row, to an officer number
 * before replacing that officer. The last part picks the marked edit animal and resets the created
 * officers' live state, which needs the work table built first.
 */
#include "game/realm/edit_officer_sync.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/state/officer_start_values.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_services.h"

namespace {

// Slot n has character row 850 + n, and BuildRealmEntry uses the same number as its index into the
// officer table. The rows 850..2049 make 1,200 slots.
constexpr int32_t kFirstEditCharacter = 850;
constexpr int32_t kLastEditCharacter = 2049;
// Slots 0..849, hence character rows 850..1699. It equals kFirstEditCharacter only in value: this
// one counts slots, the other is a row offset.
constexpr int32_t kScenarioSlots = 850;
// References stop just below the first created character, so a created officer cannot be linked to
// another created one.
constexpr int32_t kLastLinkedRow = 849;
// The limit for an officer number, lower than the one for a character row. A reference passes the
// row limit first, and the officer found through that row must then pass this one.
constexpr int32_t kLastReplacedOfficer = 837;
// Slot n's person in the person table.
constexpr int32_t kFirstEditPerson = 1020;
// An imported officer without values of its own (flag bit 6 clear) takes
// this default in its officer block, as the edit mode's look store gives.
constexpr uint16_t kOwnOfficerValuesBit = 0x40;
constexpr int8_t kDefaultOfficerByteG = 24;
// What the edit mode's table keeps in the entry after its own officers.
constexpr int32_t kEditWorkLookCharacter = 1701;
constexpr int32_t kEditWorkLeadOfficer = 851;

// The entry of `slot` built afresh from the realm's three parts.
EditOfficerRecord BuildRealmEntry(const EditOfficerTable& edit, const CharacterTable* characters,
                                  const OfficerTable& officers, int32_t slot) {
  // The look is copied out of a character record by its own size, so a look larger than that
  // record would read past its end.
  static_assert(sizeof(EditAppearanceBlock) <= sizeof(CharacterRecord));
  EditOfficerRecord entry;
  // Starting values come first, so an entry whose character row is missing still has a defined
  // look.
  EditOfficer::InitWithParts(&entry);
  entry.data = edit.officers[slot];
  // The look part is the character record's head, byte for byte.
  if (const CharacterRecord* character = GetCharacterRecord(characters, kFirstEditCharacter + slot)) {
    std::memcpy(&entry.appearance, character, sizeof(entry.appearance));
  }
  // Indexed directly with no range check, so callers must pass a slot that both tables hold. The
  // number is 850 + slot here, while StoreEditOfficerSlot follows the character's own officer
  // field.
  entry.officer = officers.records[kFirstEditCharacter + slot].master;
  return entry;
}

}  // namespace

// The answer comes from the character row's link, not from the slot number: slot 5 reads row 855
// and returns the officer named there. A bad slot, a missing row or a number outside the officer
// range all give -1.
int32_t GetEditSlotOfficer(int32_t slot) {
  if (slot < 0 || slot >= kEditOfficerEntryCount) return -1;
  const CharacterRecord* character = GetCharacterRecord(
      static_cast<const CharacterTable*>(GetCharacterTable()), kFirstEditCharacter + slot);
  if (character == nullptr) return -1;
  const int32_t officer = character->officer;
  return officer >= 0 && officer <= kLastOfficer ? officer : -1;
}

// The mode selects the source: the realm's tables or the stored edit block. A table shorter than
// the source is filled as far as `count` reaches and still counts as success. When a source is
// missing, neither the table nor `modeWord` is touched.
bool BuildEditOfficerTable(int32_t mode, EditOfficerRecord* table, int32_t count, int32_t* modeWord) {
  if (table == nullptr || count <= 0) return false;
  if (mode == kEditWorkTableForRealm) {
    const EditOfficerTable* edit = GetEditOfficerTable();
    const OfficerTable* officers = GetOfficerTable();
    if (edit == nullptr || officers == nullptr) return false;
    if (modeWord != nullptr) *modeWord = mode;
    const CharacterTable* characters = GetCharacterTable();
    for (int32_t slot = 0; slot < kRealmEditSlots && slot < count; ++slot) {
      table[slot] = BuildRealmEntry(*edit, characters, *officers, slot);
    }
    // These steps follow the entry loop and are passed neither `table` nor `count`.
    const RealmServices& services = GetRealmServices();
    services.copyEditWorkPresets(mode);
    services.finishEditWorkTable();
    return true;
  }
  if (mode == kEditWorkTableForEdit) {
    const EditDataBlock* stored = GetEditDataBlock();
    if (stored == nullptr) return false;
    if (modeWord != nullptr) *modeWord = mode;
    for (int32_t slot = 0; slot < kEditOfficerCount && slot < count; ++slot) table[slot] = stored->officers[slot];
    // With room for one more entry, the one after the officers gets a look and officer values from
    // fixed rows. Its edit data stays as the caller left it, and so does a part whose row is
    // missing.
    if (count > kEditOfficerCount) {
      EditOfficerRecord& after = table[kEditOfficerCount];
      if (const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), kEditWorkLookCharacter)) {
        std::memcpy(&after.appearance, character, sizeof(after.appearance));
      }
      if (const OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kEditWorkLeadOfficer)) {
        after.officer = officer->master;
      }
    }
    const RealmServices& services = GetRealmServices();
    services.copyEditWorkPresets(mode);
    services.linkEditOfficers();
    services.finishEditWorkTable();
    return true;
  }
  // An unknown mode is still recorded, but the table is left alone and the call fails.
  if (modeWord != nullptr) *modeWord = mode;
  return false;
}

// Fills the table from the realm, then makes the current character rows the default ones. The
// defaults are overwritten only once the build has succeeded, and for all rows 850..2049 whatever
// `count` is.
bool SyncEditOfficersToRealm(EditOfficerRecord* table, int32_t count, int32_t* modeWord) {
  CharacterTable* characters = GetCharacterTable();
  if (table == nullptr || count <= 0 || GetEditOfficerTable() == nullptr || characters == nullptr) return false;
  if (!BuildEditOfficerTable(kEditWorkTableForRealm, table, count, modeWord)) return false;
  for (int32_t row = kFirstEditCharacter; row <= kLastEditCharacter; ++row) {
    const CharacterRecord* now = GetCharacterRecord(characters, row);
    CharacterRecord* kept = GetCharacterDefaultRecord(characters, row);
    if (now != nullptr && kept != nullptr) *kept = *now;
  }
  GetRealmServices().refreshEditWorkPresets();
  return true;
}

// Entries land at their own slot number, not from index 0, so the table must reach past
// kLastEditPlace even though the entries before kFirstEditPlace are not written. All checks
// precede the loop, so a failure changes nothing.
bool CopyRealmEditOfficers(EditOfficerRecord* table, int32_t count) {
  const EditOfficerTable* edit = GetEditOfficerTable();
  const CharacterTable* characters = GetCharacterTable();
  const OfficerTable* officers = GetOfficerTable();
  if (table == nullptr || count <= kLastEditPlace || edit == nullptr || characters == nullptr ||
      officers == nullptr) {
    return false;
  }
  for (int32_t slot = kFirstEditPlace; slot <= kLastEditPlace; ++slot) {
    table[slot] = BuildRealmEntry(*edit, characters, *officers, slot);
  }
  return true;
}

// The reverse of BuildRealmEntry. The parts are written in turn, so when the character row or the
// officer is missing, what was stored before it remains.
void StoreEditOfficerSlot(int32_t slot, const EditOfficerRecord* record) {
  EditOfficerTable* edit = GetEditOfficerTable();
  if (slot < 0 || slot >= kEditOfficerEntryCount || record == nullptr || edit == nullptr) return;
  edit->officers[slot] = record->data;
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), kFirstEditCharacter + slot);
  if (character == nullptr) return;
  std::memcpy(character, &record->appearance, sizeof(record->appearance));
  // Set after the look is copied, so the slot's own person stands whatever the copy brought: slot
  // 5 gets person 1025.
  character->person = static_cast<int16_t>(kFirstEditPerson + slot);
  // Looked up after the copy because the look covers the record's head, so the link followed is
  // the one the entry brought. ImportSerializedEditOfficer sets that link beforehand for this
  // reason.
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), character->officer);
  // A record that is itself that officer's master part has nothing to copy.
  if (officer != nullptr && static_cast<const void*>(&officer->master) != static_cast<const void*>(&record->officer)) {
    officer->master = record->officer;
  }
}

// Reads into a local record and stores it only after every check, so a refused officer leaves the
// slot as it was. Bytes beyond one preset are ignored.
bool ImportSerializedEditOfficer(const void* data, uint32_t bytes, int32_t slot) {
  if (data == nullptr || bytes < kEditOfficerPresetBytes || slot < 0 || slot >= kEditOfficerEntryCount) return false;
  // The store writes what has a table; a received officer is taken whole
  // or refused, never left in the edit table without its look or values.
  if (GetEditOfficerTable() == nullptr || GetCharacterTable() == nullptr || GetOfficerTable() == nullptr) return false;
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  CArchive archive;
  if (!archive.OpenTable(data, kEditOfficerPresetBytes) || !SerializeEditOfficerPreset(archive, &record)) return false;
  // The name is shown and copied as a terminated text; a record that is no
  // officer has nothing to take.
  if (!IsEditOfficerInUse(&record.data) || std::memchr(record.data.name, '\0', sizeof record.data.name) == nullptr) {
    return false;
  }
  const int32_t officer = kFirstEditCharacter + slot;
  // The link read from the data is replaced by the slot's own officer number, because the store
  // step uses it to choose which officer record to overwrite. With -1 there is no officer number
  // to follow.
  record.appearance.officer = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
  if ((record.data.flags & kOwnOfficerValuesBit) == 0) record.officer.byteG = kDefaultOfficerByteG;
  StoreEditOfficerSlot(slot, &record);
  return true;
}

// Record j goes to place kFirstEditPlace + j even when an earlier one was refused: if the second
// of three fails, the first and third keep their places and the result is 2. A partial record at
// the end is dropped by the division.
int32_t ImportScenarioExtraOfficers(std::span<const uint8_t> file) {
  int32_t taken = 0;
  const size_t records = file.size() / kEditOfficerPresetBytes;
  for (size_t j = 0; j < records && kFirstEditPlace + static_cast<int32_t>(j) <= kLastEditPlace; ++j) {
    const uint8_t* record = file.data() + j * kEditOfficerPresetBytes;
    if (ImportSerializedEditOfficer(record, kEditOfficerPresetBytes, kFirstEditPlace + static_cast<int32_t>(j))) ++taken;
  }
  return taken;
}

void ApplyCreatedOfficerLinks() {
  const EditOfficerTable* edit = GetEditOfficerTable();
  const CharacterTable* characters = GetCharacterTable();
  OfficerTable* officers = GetOfficerTable();
  if (edit == nullptr || characters == nullptr || officers == nullptr) return;
  for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
    const EditOfficerData& data = edit->officers[slot];
    if (!IsEditOfficerInUse(&data) || data.reference < 0 || data.reference > kLastLinkedRow) continue;
    // Only officers whose live state is 1, in play, take over their linked officer.
    if (officers->records[kFirstEditCharacter + slot].live.state != 1) continue;
    const CharacterRecord* row = GetCharacterRecord(characters, data.reference);
    if (row == nullptr || row->officer < 0 || row->officer > kLastReplacedOfficer) continue;
    ReplaceOfficerWithEditOfficer(slot, row->officer);
  }
}

namespace {

constexpr int32_t kLastGroupAOfficer = 99;
constexpr uint16_t kPlacementRegisteredFlag = 0x4;
constexpr int32_t kPlacementExtraEntries = 306;

// Whether a group's setting lets this created officer in.
bool PlacementGroupTakes(int32_t setting, const EditOfficerPlacement& settings, const EditOfficerData& data) {
  // 0 admits everyone, and the value in `registeredOnly` admits only officers with the registered
  // flag; other settings admit nobody. That value depends on where the settings came from, so a
  // setting of 1 means registered only for scenario play but nobody for the realm configuration.
  if (setting == 0) return true;
  return setting == settings.registeredOnly && (data.flags & kPlacementRegisteredFlag) != 0;
}

}  // namespace

void PlaceEditOfficersInRealm(const EditOfficerPlacement& settings, std::span<const ScenarioOfficerEntry> extra) {
  EditOfficerTable* edit = GetEditOfficerTable();
  const CharacterTable* characters = GetCharacterTable();
  if (edit == nullptr || characters == nullptr || GetOfficerTable() == nullptr) return;
  // Shared by both passes, so an officer is replaced at most once: the lowest accepted slot wins,
  // and linked officers go before the extra entries.
  std::bitset<kOfficerCount> replaced;
  for (int32_t slot = 0; slot < kScenarioSlots; ++slot) {
    EditOfficerData& data = edit->officers[slot];
    // Kept in a local because the check below may clear `data.reference`, while the rest of the
    // pass still needs the row.
    const int32_t row = data.reference;
    if (!IsEditOfficerInUse(&data) || row < 0 || row > kLastLinkedRow) continue;
    if (settings.check) {
      // The group is chosen by character row here and by officer number further down, so row 50
      // leading to officer 150 is judged by groupA and then by groupB. Clearing the reference does
      // not end the slot's turn; the second test decides on the replacement.
      const int32_t setting = row <= kLastGroupAOfficer ? settings.groupA : settings.groupB;
      if (!PlacementGroupTakes(setting, settings, data)) data.reference = -1;
    }
    const CharacterRecord* character = GetCharacterRecord(characters, row);
    const int32_t officer = character != nullptr ? character->officer : -1;
    if (officer < 0 || officer > kLastReplacedOfficer || replaced.test(static_cast<size_t>(officer))) continue;
    const int32_t setting = officer <= kLastGroupAOfficer ? settings.groupA : settings.groupB;
    if (!PlacementGroupTakes(setting, settings, data)) continue;
    ReplaceOfficerWithEditOfficer(slot, officer);
    replaced.set(static_cast<size_t>(officer));
  }
  const size_t entries = std::min(extra.size(), static_cast<size_t>(kPlacementExtraEntries));
  for (size_t j = 0; j < entries; ++j) {
    // Read as signed 16 bits, so a stored 0xFFFF becomes -1 and the entry is skipped.
    const int32_t officer = static_cast<int16_t>(extra[j].word2);
    const int32_t slot = kFirstEditPlace + static_cast<int32_t>(j);
    // Extra entries name the officer directly and may name any in the table. Neither the group
    // settings nor the limit of 837 applies to them.
    if (officer < 0 || officer >= kOfficerCount || replaced.test(static_cast<size_t>(officer))) continue;
    if (!IsEditOfficerInUse(&edit->officers[slot])) continue;
    ReplaceOfficerWithEditOfficer(slot, officer);
    replaced.set(static_cast<size_t>(officer));
  }
}

bool ReadEditOfficerPlacement(EditOfficerPlacement* settings) {
  constexpr int32_t kPlayRegisteredOnly = 1;
  constexpr int32_t kConfigRegisteredOnly = 2;
  if (settings == nullptr) return false;
  const RealmServices& services = GetRealmServices();
  int32_t a = 0;
  int32_t b = 0;
  // Scenario play settings take precedence over the realm configuration. Only they turn `check`
  // on, so only they lead to references being cleared. With neither source, `settings` is left
  // unchanged.
  if (services.editScenarioPlayGroups(&a, &b)) {
    *settings = EditOfficerPlacement{a, b, kPlayRegisteredOnly, true};
    return true;
  }
  if (services.realmConfigGroups(&a, &b)) {
    *settings = EditOfficerPlacement{a, b, kConfigRegisteredOnly, false};
    return true;
  }
  return false;
}

// True means that settings were found, not that an officer was placed.
bool PlaceEditOfficersInRealm(std::span<const ScenarioOfficerEntry> extra) {
  EditOfficerPlacement settings;
  if (!ReadEditOfficerPlacement(&settings)) return false;
  PlaceEditOfficersInRealm(settings, extra);
  return true;
}

// ------------------------------------------------------ the marked edit animal

namespace {

constexpr uint8_t kEditAnimalMarkedBit = 2;

// The first edit animal of the block marked for use; -1 for none.
int32_t FindMarkedEditAnimal(const EditDataBlock& block) {
  for (int32_t n = 0; n < kEditHorseCount; ++n) {
    uint8_t first = 0;
    // The mark is tested in the record's first byte, copied out so that the test does not depend
    // on the record's type.
    std::memcpy(&first, &block.horses[n], 1);
    if ((first & kEditAnimalMarkedBit) != 0) return n;
  }
  return -1;
}

}  // namespace

// The mark is looked for in the stored block, but the horse record comes from the work table. The
// animal record is copied separately within the animal table, so that copy happens even without a
// work table.
void CopyMarkedEditEntry() {
  EditDataBlock* block = GetEditDataBlock();
  if (block == nullptr) return;
  const int32_t n = FindMarkedEditAnimal(*block);
  if (n < 0) return;
  EditWorkBlockView view{};
  if (GetEditWorkBlock(&view) && n < kEditWorkHorseCount && view.horses != nullptr) {
    // Copied through a temporary: the work table may lie over the block.
    const EditHorseRecord marked = view.horses[n];
    block->horses[kCurrentEditAnimal] = marked;
  }
  AnimalTable* animals = GetAnimalTable();
  const AnimalRecord* source = GetAnimalRecord(animals, kFirstEditAnimalRecord + n);
  AnimalRecord* current = GetAnimalRecord(animals, kFirstEditAnimalRecord + kCurrentEditAnimal);
  // When the marked animal is already the current one, source and target are the same record and
  // nothing is copied.
  if (source != nullptr && current != nullptr && source != current) *current = *source;
}


namespace {

// The free battle's states of a created officer: in play at the middle
// position, or out of play with no position.
constexpr int8_t kEditOfficerInPlay = 1;
constexpr int8_t kEditOfficerInPlayPosition = 5;
constexpr int8_t kEditOfficerOutOfPlay = -1;  // 255 as the byte is stored

}  // namespace

// The work table is built first because the marked animal and the in-use test both read it. The
// build's result is ignored; whether GetEditWorkBlock gives a view decides the rest.
void ResetEditOfficersInRealm() {
  (void)GetRealmServices().buildEditWorkTable();
  CopyMarkedEditEntry();
  Character::InitEditPersons(GetCharacterTable());
  EditWorkBlockView view{};
  const bool work = GetEditWorkBlock(&view);
  OfficerTable* officers = GetOfficerTable();
  for (int32_t k = 0; k < kScenarioSlots; ++k) {
    OfficerRecord* record = GetOfficerRecord(officers, kFirstEditCharacter + k);
    if (record == nullptr) continue;
    // Without a work block no slot counts as in use, so every created officer goes out of play.
    const bool inUse = work && IsEditOfficerInUse(&view.officers[k].data);
    record->live.state = inUse ? kEditOfficerInPlay : kEditOfficerOutOfPlay;
    record->live.officerClass = inUse ? kEditOfficerInPlayPosition : kEditOfficerOutOfPlay;
  }
  if (!work) return;
  // References are cleared over the whole work table, not just the 850 slots above.
  for (int32_t i = 0; i < kEditWorkOfficerCount; ++i) view.officers[i].data.reference = -1;
}
