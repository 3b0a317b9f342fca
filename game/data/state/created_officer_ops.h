#pragma once
// Operations on created officers as a whole: completing the fields their
// stored forms leave out, writing them through to characters and officers
// 850..2049, repairs after a save is loaded, counts, equality tests and the
// two army forms and the exchange package.
//
// Sections: completion, write-through, repairs, counts, equality tests,
// army forms and packages.
//
// Each operation that the game calls without arguments works on the global
// tables; the overloads that take the tables are the same rule on tables
// the caller names. Nothing here reports failure: a missing table or an
// index outside its table is skipped.

#include <cstdint>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

// Flag bits every completed created officer carries.
inline constexpr uint32_t kCreatedOfficerFlagBits = (1u << 1) | (1u << 2) | (1u << 9);

// -------------------------------------------------------------- completion
// Fills the fields the stored forms leave out. Character part: rank 1,
// stat 5 400, value 27 5, value 29 -1, byte 31 1, animal 0, byte 35 0,
// byte 36 4 and flag bits 1, 2 and 9 set. Officer part: word A -1, bytes
// E and F 0, and value k = stat byte k of the character part's weapon type
// where that byte is at most 100. The value group is left alone when the
// weapon type is outside 0..124 or the type table is missing. Nothing when
// either part is null.
void ConvertEditOfficer(EditAppearanceBlock* character, OfficerMasterPart* officer,
                        const WeaponTypeTable* types);
void ConvertEditOfficer(CharacterRecord* character, OfficerMasterPart* officer,
                        const WeaponTypeTable* types);
void ConvertEditOfficer(EditAppearanceBlock* character, OfficerMasterPart* officer);
void ConvertEditOfficer(CharacterRecord* character, OfficerMasterPart* officer);

// ConvertEditOfficer on every created officer of the block in use.
void ApplyEditOfficers(EditDataBlock* block, const WeaponTypeTable* types);
void ApplyEditOfficers();
// ConvertEditOfficer on character and officer p for every person
// p = 850..2049 whose edit entry p - 850 is in use.
void ApplyEditOfficerTable(const EditOfficerTable* entries, CharacterTable* characters,
                           OfficerTable* officers, const WeaponTypeTable* types);
void ApplyEditOfficerTable();

// Copies the three parts into `record`; nothing for a null argument.
void ComposeEditOfficerRecord(EditOfficerRecord* record, const EditOfficerData* data,
                              const EditAppearanceBlock* appearance,
                              const OfficerMasterPart* officer);

// ----------------------------------------------------------- write-through
// Rebuilds created officer i (0..849) as a blank officer that keeps the
// checked rank, values 27 and 29, bytes 31, 35 and 36, animal and flag bits
// of character 850 + i, links to officer 850 + i with stats 1..7 at
// 1, 1, 0, 0, 0, 1, 1, and copies its appearance block over the first 64
// bytes of character 850 + i and its officer block over the master part of
// officer 850 + i. A missing character keeps nothing; a missing table is
// not written. Nothing for a null block or another i.
void ResetEditOfficerFromCharacter(EditDataBlock* block, int32_t i, CharacterTable* characters,
                                   OfficerTable* officers);
void ResetEditOfficerFromCharacter(EditDataBlock* block, int32_t i);
// The same rule on a created-officer record held elsewhere (the edit mode's
// work block keeps its own copies): `record` is rebuilt as created officer
// i (0..849) and written through to character and officer 850 + i.
// Nothing for a null record or another i.
void ResetEditOfficerRecordFromCharacter(EditOfficerRecord* record, int32_t i,
                                         CharacterTable* characters, OfficerTable* officers);
// Every created officer in order, then soldiers, horses, flags and armies
// to their defaults; the work area keeps what it holds.
void InitEditDataBlockFromCharacters(EditDataBlock* block, CharacterTable* characters,
                                     OfficerTable* officers);
void InitEditDataBlockFromCharacters(EditDataBlock* block);

// ----------------------------------------------------------------- repairs
// Among the created officers in use, the first one holding a reference
// 0..849 keeps it and every later holder of the same value gets -1.
void ClearDuplicateEditReferences(EditDataBlock* block);
// For each created officer in use whose weapon w is 0..4943 and not of
// grade 2: the substitute of w's type (edit_screen_work_block.h)
// becomes its weapon when it is 0..4943 or -1. Weapons of a type outside
// 0..124, without a weapon table or without an installed lookup keep
// their value.
void FixEditOfficerWeapons(EditDataBlock* block, const WeaponTable* weapons);
void FixEditOfficerWeapons(EditDataBlock* block);
// The same for the work area's first spare officer.
void FixWorkOfficerWeapon(EditDataBlock* block, const WeaponTable* weapons);
void FixWorkOfficerWeapon(EditDataBlock* block);

// ------------------------------------------------------------------ counts
int32_t CountUsedEditOfficers(const EditDataBlock* block);  // 0 for null
int32_t CountUsedEditArmies(const EditDataBlock* block);    // 0 for null
// The package's army and its first officer are both in use.
bool IsEditArmyPackageUsable(const EditArmyPackage* package);

// --------------------------------------------------------- equality tests
// True when every listed field is equal (texts up to their terminator);
// false when either side is null.
// Bit field A, the name and bit field B.
bool IsSameEditOfficer(const EditOfficerData* a, const EditOfficerData* b);
// IsSameEditOfficer, then the flags word, appearance words and bytes, both
// part-byte groups, body-shape steps, selector, colour and style bytes,
// option 103 and the class; the WithReference form also the reference.
bool IsSameEditOfficerFull(const EditOfficerData* a, const EditOfficerData* b);
bool IsSameEditOfficerFullWithReference(const EditOfficerData* a, const EditOfficerData* b);
// The appearance words and the first group of part bytes.
bool IsSameEditOfficerLook(const EditOfficerData* a, const EditOfficerData* b);
// Word, bytes 2..10, text, bytes 14..16.
bool IsSameEditSoldier(const EditSoldierRecord* a, const EditSoldierRecord* b);
// Word, name, bytes 15..24.
bool IsSameHorseLook(const HorseLook* a, const HorseLook* b);
// Word, text, bytes 5..11.
bool IsSameEditFlag(const EditFlagRecord* a, const EditFlagRecord* b);
// Army word, name, the ten officer slots, flag, horse and soldier indices.
bool IsSameEditArmy(const EditArmyRecord* a, const EditArmyRecord* b);

// ------------------------------------------------- army forms and packages
// The package of `army`: the army record, then per slot the created officer
// 0..849 it names or an empty officer, then the flag 0..19, horse 0..149
// and soldier 0..49 it names, or that design's default for any index the
// block does not hold (the army form admits up to 41, 199 and 99); a
// default is its reset over a zeroed record, so nothing of what the
// package held before travels with it. A missing block gives empty
// officers and defaults. Nothing for a null package or army.
void BuildEditArmyPackage(EditArmyPackage* package, const EditArmyRecord* army,
                          const EditDataBlock* block);
void BuildEditArmyPackage(EditArmyPackage* package, const EditArmyRecord* army);

// Realm form from edit form: officer slots, the three indices, edit bit
// field 48 into the realm field at 32 and the low byte of the army word
// into the flags byte; the rest keeps its values.
void MakeRealmArmyRecord(RealmArmyRecord* realm, const EditArmyRecord* edit);
// Edit form from realm form: officer slots, the three indices and, as the
// army word, the flags byte (low) and the byte after it (high); the name
// and bit fields keep their values.
void MakeEditArmyRecord(EditArmyRecord* edit, const RealmArmyRecord* realm);
