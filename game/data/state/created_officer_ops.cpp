/*
 * Completes, resets, repairs, compares and packages created officers and armies. The records live
 * in an EditDataBlock; created officer i belongs to person 850 + i in the character and officer
 * tables. Completion fills fixed fields in place, while a reset reads the character, rebuilds the
 * block's record and then writes it back to both tables. Repairs change the block alone, and
 * packaging copies out of it by the slot numbers and indices an army holds. Overloads without
 * table arguments fetch the global tables and pass them to the full form, so each rule is written
 * once.
 */
#include "game/data/state/created_officer_ops.h"

#include <cstring>

#include "game/data/state/edit_screen_work_block.h"

// Sections: helpers, completion, write-through, repairs, counts, equality
// tests, army forms and packages.

namespace {

// ----------------------------------------------------------------- helpers

// The character record and the edit appearance block share their first 64
// bytes field for field, so completion is written once for both.
template <typename CharacterPart>
void CompleteCreatedOfficer(CharacterPart* character, OfficerMasterPart* officer,
                            const WeaponTypeTable* types) {
  // ApplyEditOfficerTable passes on its character lookup untested and relies on this check. Both
  // parts are tested before the first write, so neither is completed without the other.
  if (character == nullptr || officer == nullptr) return;
  character->rank = 1;
  // The header counts stats from 1, so its stat 5 is index 4 here.
  character->stats[4] = 400;
  character->value27 = 5;
  character->value29 = -1;
  character->byte31 = 1;
  character->animal = 0;
  character->byte35 = 0;
  character->byte36 = 4;
  // Bits are added and none cleared: the mask is 0x206, so flags of 0x001 become 0x207.
  character->flags |= kCreatedOfficerFlagBits;

  officer->wordA = -1;
  officer->byteE = 0;
  officer->byteF = 0;
  const int32_t type = character->weaponType;
  // The fixed fields above are already written at this point. Leaving here skips just the value
  // group, which keeps what it held.
  if (types == nullptr || type < 0 || type >= kWeaponTypeCount) return;
  const WeaponTypeRecord& record = types->records[type];
  // Ties the group's size in bytes to the loop bound below, so changing one without the other
  // stops the build.
  static_assert(sizeof(officer->valueGroup) == kWeaponTypeStats);
  for (int32_t k = 0; k < kWeaponTypeStats; ++k) {
    // A stat byte above 100 is skipped, not clamped: stats 40, 120, 100 set the first and third
    // values and leave the second as it was.
    if (record.stats[k] <= 100) officer->valueGroup[k] = record.stats[k];
  }
}

// Texts are compared up to their terminator, never past the field.
bool SameText(const char* a, const char* b, int32_t fieldBytes) {
  // Bytes left behind the terminator by an earlier, longer text do not count as a difference. A
  // text that fills its field without a terminator is compared over the whole field.
  return std::strncmp(a, b, static_cast<size_t>(fieldBytes)) == 0;
}

// Arrays bind by reference, so sizeof(T) is the whole array and not a pointer. The comparison is
// bytewise, so padding and unused bits inside T count too.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Both ends are included, hence the + 1: first 0 and last 8 compare nine bytes. The indices count
// from the start of the array passed in, not from the start of its record.
bool SameRange(const uint8_t* a, const uint8_t* b, int32_t first, int32_t last) {
  return std::memcmp(a + first, b + first, static_cast<size_t>(last - first + 1)) == 0;
}

// The repair of one officer's weapon; see FixEditOfficerWeapons.
void FixOfficerWeapon(EditOfficerRecord& record, const WeaponTable* weapons,
                      EditWeaponSubstituteLookup substitute) {
  // The weapon table and the lookup are used below without a null test; both callers check them
  // first.
  if (!IsEditOfficerInUse(&record.data)) return;
  const int32_t weapon = record.appearance.weapon;
  if (weapon < 0 || weapon >= kWeaponCount) return;
  const WeaponRecord& held = weapons->records[weapon];
  // Weapons of grade 2 are kept as they are; any other grade goes on to the substitute.
  if (GetWeaponGrade(&held) == 2) return;
  const int32_t type = held.type;
  // A type outside the table names no substitute entry.
  if (type < 0 || type >= kWeaponTypeCount) return;
  const int32_t replacement = substitute(type);
  // -1 is stored like a valid number, while anything else outside the table, such as -2 or 4944,
  // leaves the weapon alone. The accepted range also fits the int16_t it is narrowed to. An
  // officer given -1 is passed over by a later run, since the range test above ends it.
  if (replacement == -1 || (replacement >= 0 && replacement < kWeaponCount)) {
    record.appearance.weapon = static_cast<int16_t>(replacement);
  }
}

}  // namespace

// -------------------------------------------------------------- completion

void ConvertEditOfficer(EditAppearanceBlock* character, OfficerMasterPart* officer,
                        const WeaponTypeTable* types) {
  CompleteCreatedOfficer(character, officer, types);
}

void ConvertEditOfficer(CharacterRecord* character, OfficerMasterPart* officer,
                        const WeaponTypeTable* types) {
  CompleteCreatedOfficer(character, officer, types);
}

void ConvertEditOfficer(EditAppearanceBlock* character, OfficerMasterPart* officer) {
  CompleteCreatedOfficer(character, officer, GetWeaponTypeTable());
}

void ConvertEditOfficer(CharacterRecord* character, OfficerMasterPart* officer) {
  CompleteCreatedOfficer(character, officer, GetWeaponTypeTable());
}

void ApplyEditOfficers(EditDataBlock* block, const WeaponTypeTable* types) {
  if (block == nullptr) return;
  // Works on the block's own copies; the character and officer tables are not touched here.
  for (EditOfficerRecord& record : block->officers) {
    if (IsEditOfficerInUse(&record.data)) {
      ConvertEditOfficer(&record.appearance, &record.officer, types);
    }
  }
}

void ApplyEditOfficers() { ApplyEditOfficers(GetEditDataBlock(), GetWeaponTypeTable()); }

// Unlike ApplyEditOfficers, this takes only the in-use test from the edit entries. The weapon type
// and the fields written belong to the character and officer tables, so those must already hold
// the created officers' data.
void ApplyEditOfficerTable(const EditOfficerTable* entries, CharacterTable* characters,
                           OfficerTable* officers, const WeaponTypeTable* types) {
  if (entries == nullptr || characters == nullptr || officers == nullptr) return;
  for (int32_t n = 0; n < kEditOfficerEntryCount; ++n) {
    if (!IsEditOfficerInUse(&entries->officers[n])) continue;
    // Entry 0 is person 850 and entry 1199 is person 2049.
    const int32_t person = kEditOfficerEntryPerson + n;
    OfficerRecord* officer = GetOfficerRecord(officers, person);
    // Tested here because the address of its master part is taken next. A missing character is
    // left to the null test in CompleteCreatedOfficer.
    if (officer == nullptr) continue;
    ConvertEditOfficer(GetCharacterRecord(characters, person), &officer->master, types);
  }
}

void ApplyEditOfficerTable() {
  ApplyEditOfficerTable(GetEditOfficerTable(), GetCharacterTable(), GetOfficerTable(),
                        GetWeaponTypeTable());
}

void ComposeEditOfficerRecord(EditOfficerRecord* record, const EditOfficerData* data,
                              const EditAppearanceBlock* appearance,
                              const OfficerMasterPart* officer) {
  // All four are tested before the first copy, so a record is never left with parts from two
  // officers.
  if (record == nullptr || data == nullptr || appearance == nullptr || officer == nullptr) return;
  record->data = *data;
  record->appearance = *appearance;
  record->officer = *officer;
}

// ----------------------------------------------------------- write-through

void ResetEditOfficerFromCharacter(EditDataBlock* block, int32_t i, CharacterTable* characters,
                                   OfficerTable* officers) {
  // A null block or an index it does not hold yields a null record, which the called function
  // turns away.
  ResetEditOfficerRecordFromCharacter(GetEditOfficerRecord(block, i), i, characters, officers);
}

void ResetEditOfficerRecordFromCharacter(EditOfficerRecord* record, int32_t i,
                                         CharacterTable* characters, OfficerTable* officers) {
  if (record == nullptr || i < 0 || i >= kEditOfficerCount) return;
  const int32_t own = kCreatedCharacterFirst + i;
  CharacterRecord* character = GetCharacterRecord(characters, own);
  OfficerRecord* officer = GetOfficerRecord(officers, own);

  // Read everything worth keeping before the record is emptied.
  EditAppearanceBlock kept{};
  // One mark per checked field. A value out of range is dropped, and the field then holds whatever
  // InitWithParts gives it.
  bool keepRank = false, keepByte31 = false, keepAnimal = false;
  bool keepByte35 = false, keepByte36 = false;
  if (character != nullptr) {
    kept.rank = character->rank;
    kept.value27 = character->value27;
    kept.value29 = character->value29;
    kept.byte31 = character->byte31;
    kept.animal = character->animal;
    kept.byte35 = character->byte35;
    kept.byte36 = character->byte36;
    kept.flags = character->flags;
    // The values completion writes (rank 1, byte 31 1, animal 0, byte 35 0, byte 36 4) all pass
    // these ranges, so a completed officer keeps them through a reset. A rank of 5 would not be
    // kept. Values 27 and 29 and the flags have no range test and are carried over as they are.
    keepRank = kept.rank >= 0 && kept.rank <= 3;
    keepByte31 = kept.byte31 >= 0 && kept.byte31 <= 23;
    keepAnimal = kept.animal >= 0;
    keepByte35 = kept.byte35 >= 0 && kept.byte35 <= 12;
    keepByte36 = kept.byte36 >= 0 && kept.byte36 <= 9;
  }

  EditOfficer::InitWithParts(record);
  EditAppearanceBlock& block64 = record->appearance;
  // Must follow InitWithParts, which would overwrite the kept values. Without a character the
  // blank record's own values stand.
  if (character != nullptr) {
    if (keepRank) block64.rank = kept.rank;
    block64.value27 = kept.value27;
    block64.value29 = kept.value29;
    if (keepByte31) block64.byte31 = kept.byte31;
    if (keepAnimal) block64.animal = kept.animal;
    if (keepByte35) block64.byte35 = kept.byte35;
    if (keepByte36) block64.byte36 = kept.byte36;
    block64.flags = kept.flags;
  }
  // The highest number, 850 + 849 = 1699, fits the int16_t.
  block64.officer = static_cast<int16_t>(own);
  // Index 4 returns to 0 here although completion sets it to 400; completing the officer again
  // brings the 400 back.
  static constexpr int16_t kBlankStats[7] = {1, 1, 0, 0, 0, 1, 1};
  for (int32_t s = 0; s < 7; ++s) block64.stats[s] = kBlankStats[s];

  // The write-through comes last so that the character receives the finished block, with its link
  // and stats included.
  CopyEditAppearanceToCharacter(&block64, character);
  if (officer != nullptr) officer->master = record->officer;
}

void ResetEditOfficerFromCharacter(EditDataBlock* block, int32_t i) {
  ResetEditOfficerFromCharacter(block, i, GetCharacterTable(), GetOfficerTable());
}

void InitEditDataBlockFromCharacters(EditDataBlock* block, CharacterTable* characters,
                                     OfficerTable* officers) {
  if (block == nullptr) return;
  // Each pass also rewrites character and officer 850 + i, so this changes the tables as well as
  // the block. The designs and armies below are reset in the block alone.
  for (int32_t i = 0; i < kEditOfficerCount; ++i) {
    ResetEditOfficerFromCharacter(block, i, characters, officers);
  }
  for (EditSoldierRecord& soldier : block->soldiers) ResetEditSoldier(&soldier);
  for (EditHorseRecord& horse : block->horses) InitEditSlotRecord(&horse);
  for (EditFlagRecord& flag : block->flags) ResetEditFlag(&flag);
  for (EditArmyRecord& army : block->armies) InitEditArmyRecord(&army);
}

void InitEditDataBlockFromCharacters(EditDataBlock* block) {
  InitEditDataBlockFromCharacters(block, GetCharacterTable(), GetOfficerTable());
}

// ----------------------------------------------------------------- repairs

void ClearDuplicateEditReferences(EditDataBlock* block) {
  if (block == nullptr) return;
  // Indexed by the reference value, not by the officer's own position.
  bool held[kEditOfficerCount] = {};
  for (EditOfficerRecord& record : block->officers) {
    // Unused records are skipped before they can claim a reference, so a leftover value in one
    // never costs an officer in use its own.
    if (!IsEditOfficerInUse(&record.data)) continue;
    const int32_t reference = record.data.reference;
    // Keeps the index into held[] in range; it also lets any number of officers share -1.
    if (reference < 0 || reference >= kEditOfficerCount) continue;
    // Block order decides who keeps a value: references 7, 3, 7 become 7, 3, -1.
    if (held[reference]) {
      record.data.reference = -1;
    } else {
      held[reference] = true;
    }
  }
}

void FixEditOfficerWeapons(EditDataBlock* block, const WeaponTable* weapons) {
  const EditWeaponSubstituteLookup substitute = GetEditWeaponSubstituteLookup();
  if (block == nullptr || weapons == nullptr || substitute == nullptr) return;
  for (EditOfficerRecord& record : block->officers) FixOfficerWeapon(record, weapons, substitute);
}

void FixEditOfficerWeapons(EditDataBlock* block) { FixEditOfficerWeapons(block, GetWeaponTable()); }

void FixWorkOfficerWeapon(EditDataBlock* block, const WeaponTable* weapons) {
  const EditWeaponSubstituteLookup substitute = GetEditWeaponSubstituteLookup();
  if (block == nullptr || weapons == nullptr || substitute == nullptr) return;
  // The spare officer is not part of block->officers, so FixEditOfficerWeapons does not reach it;
  // repairing both takes both calls.
  FixOfficerWeapon(block->spareOfficer, weapons, substitute);
}

void FixWorkOfficerWeapon(EditDataBlock* block) { FixWorkOfficerWeapon(block, GetWeaponTable()); }

// ------------------------------------------------------------------ counts

int32_t CountUsedEditOfficers(const EditDataBlock* block) {
  if (block == nullptr) return 0;
  int32_t count = 0;
  // Used records may have gaps between them, so the whole array is scanned and the count is not an
  // index of the next free record.
  for (const EditOfficerRecord& record : block->officers) {
    if (IsEditOfficerInUse(&record.data)) ++count;
  }
  return count;
}

int32_t CountUsedEditArmies(const EditDataBlock* block) {
  if (block == nullptr) return 0;
  int32_t count = 0;
  for (const EditArmyRecord& army : block->armies) {
    if (IsEditArmyInUse(&army)) ++count;
  }
  return count;
}

bool IsEditArmyPackageUsable(const EditArmyPackage* package) {
  // Officers in the other slots are not looked at, so a package with a filled second slot still
  // fails when the first is not in use.
  return package != nullptr && IsEditArmyInUse(&package->army) &&
         IsEditOfficerInUse(&package->officers[0].data);
}

// --------------------------------------------------------- equality tests

bool IsSameEditOfficer(const EditOfficerData* a, const EditOfficerData* b) {
  // Two null pointers count as different, not as equal.
  if (a == nullptr || b == nullptr) return false;
  return SameBytes(a->bitsA, b->bitsA) && SameText(a->name, b->name, kEditNameBytes) &&
         SameBytes(a->bitsB, b->bitsB);
}

bool IsSameEditOfficerFull(const EditOfficerData* a, const EditOfficerData* b) {
  // Also covers null, since IsSameEditOfficer is false for it; the reads below need no test of
  // their own.
  if (!IsSameEditOfficer(a, b)) return false;
  return a->flags == b->flags && SameBytes(a->appearanceWords, b->appearanceWords) &&
         SameBytes(a->appearanceBytes, b->appearanceBytes) &&
         SameBytes(a->partBytes1, b->partBytes1) && SameBytes(a->partBytes2, b->partBytes2) &&
         SameBytes(a->bodySteps, b->bodySteps) && a->selector == b->selector &&
         SameBytes(a->colourStyle, b->colourStyle) && a->option103 == b->option103 &&
         a->officerClass == b->officerClass;
}

bool IsSameEditOfficerFullWithReference(const EditOfficerData* a, const EditOfficerData* b) {
  // The order matters: the first call has to rule out null before the references are read.
  return IsSameEditOfficerFull(a, b) && a->reference == b->reference;
}

bool IsSameEditOfficerLook(const EditOfficerData* a, const EditOfficerData* b) {
  if (a == nullptr || b == nullptr) return false;
  // The name and the second group of part bytes are left out, so officers that differ only there
  // share a look.
  return SameBytes(a->appearanceWords, b->appearanceWords) &&
         SameBytes(a->partBytes1, b->partBytes1);
}

bool IsSameEditSoldier(const EditSoldierRecord* a, const EditSoldierRecord* b) {
  // The ranges below are array indices: 0 to 8 from position 2 covers positions 2 to 10, and 0 to
  // 2 from position 14 covers 14 to 16.
  if (a == nullptr || b == nullptr) return false;
  // bytes[] starts at position 2, tail[] at 14.
  return a->word == b->word && SameRange(a->bytes, b->bytes, 0, 8) &&
         SameText(a->text, b->text, kEditShortTextBytes) && SameRange(a->tail, b->tail, 0, 2);
}

bool IsSameHorseLook(const HorseLook* a, const HorseLook* b) {
  if (a == nullptr || b == nullptr) return false;
  // bytes[] starts at position 15.
  return a->word == b->word && SameText(a->name, b->name, kHorseNameBytes) &&
         SameRange(a->bytes, b->bytes, 0, 9);
}

bool IsSameEditFlag(const EditFlagRecord* a, const EditFlagRecord* b) {
  if (a == nullptr || b == nullptr) return false;
  // bytes[] starts at position 5.
  return a->word == b->word && SameText(a->text, b->text, kEditShortTextBytes) &&
         SameRange(a->bytes, b->bytes, 0, 6);
}

bool IsSameEditArmy(const EditArmyRecord* a, const EditArmyRecord* b) {
  if (a == nullptr || b == nullptr) return false;
  // Slots are compared in order, so the same officers in other slots make a different army. The
  // bit field bits48 takes no part.
  return a->armyWord == b->armyWord && SameText(a->name, b->name, kArmyNameBytes) &&
         SameBytes(a->officers, b->officers) && a->flagIndex == b->flagIndex &&
         a->horseIndex == b->horseIndex && a->soldierIndex == b->soldierIndex;
}

// ------------------------------------------------- army forms and packages

void BuildEditArmyPackage(EditArmyPackage* package, const EditArmyRecord* army,
                          const EditDataBlock* block) {
  // A null block is let through on purpose: the lookups then find nothing and every part gets its
  // default.
  if (package == nullptr || army == nullptr) return;
  // The army may be the package's own record; copy it out first.
  const EditArmyRecord source = *army;
  package->army = source;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    // Slot words 850..1,199 are valid in the army form but name no officer
    // of this block, so they package as an empty officer like -1 does.
    const int32_t value = static_cast<uint16_t>(source.officers[slot]);
    // The cast to uint16_t turns a slot of -1 into 65535, far past the last created officer, so
    // the lookup gives null.
    const EditOfficerRecord* officer = GetEditOfficerRecord(block, value);
    if (officer != nullptr) {
      package->officers[slot] = *officer;
    } else {
      EditOfficer::InitWithParts(&package->officers[slot]);
    }
  }
  // The army form admits more designs than the block holds; those beyond
  // it package as the design's default rather than reading past the part.
  const EditFlagRecord* flag = GetEditFlag(block, static_cast<int8_t>(source.flagIndex));
  if (flag != nullptr) {
    package->flag = *flag;
  } else {
    // A default carries zeros where the reset names nothing: the work copy
    // may still hold the design of the army assembled before this one,
    // which must not travel with this army.
    package->flag = EditFlagRecord{};
    ResetEditFlag(&package->flag);
  }
  // The horse index is not narrowed to int8_t like the flag and soldier indices: horses run to
  // 149, past that type's limit of 127, and 149 would turn into -107.
  const EditHorseRecord* horse = GetEditHorse(block, source.horseIndex);
  if (horse != nullptr) {
    package->horse = *horse;
  } else {
    package->horse = EditHorseRecord{};
    InitEditSlotRecord(&package->horse);
  }
  const EditSoldierRecord* soldier =
      GetEditSoldier(block, static_cast<int8_t>(source.soldierIndex));
  // The signed byte reads a stored 0xFF as -1, which names no soldier and so takes the default;
  // valid indices up to 99 are unchanged by it.
  if (soldier != nullptr) {
    package->soldier = *soldier;
  } else {
    package->soldier = EditSoldierRecord{};
    ResetEditSoldier(&package->soldier);
  }
}

void BuildEditArmyPackage(EditArmyPackage* package, const EditArmyRecord* army) {
  BuildEditArmyPackage(package, army, GetEditDataBlock());
}

void MakeRealmArmyRecord(RealmArmyRecord* realm, const EditArmyRecord* edit) {
  if (realm == nullptr || edit == nullptr) return;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    realm->officers[slot] = edit->officers[slot];
  }
  realm->flagIndex = edit->flagIndex;
  realm->horseIndex = edit->horseIndex;
  realm->soldierIndex = edit->soldierIndex;
  realm->bits32 = edit->bits48;
  // An army word of 0x0305 gives flags 0x05; the high byte 0x03 is not carried into the realm
  // form.
  realm->flags = static_cast<uint8_t>(edit->armyWord & 0xFFu);
}

void MakeEditArmyRecord(EditArmyRecord* edit, const RealmArmyRecord* realm) {
  if (edit == nullptr || realm == nullptr) return;
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) {
    edit->officers[slot] = realm->officers[slot];
  }
  edit->flagIndex = realm->flagIndex;
  edit->horseIndex = realm->horseIndex;
  edit->soldierIndex = realm->soldierIndex;
  // Flags 0x05 and a following byte 0x03 give 0x0305. The high byte comes from the realm record,
  // so it need not match that of an edit army the record was made from.
  edit->armyWord = static_cast<uint16_t>(realm->flags | (realm->tail[0] << 8));
}
