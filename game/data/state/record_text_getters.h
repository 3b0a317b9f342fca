#pragma once
// Text getters that take a game-state record. The text tables sit below the
// game state and know officers only by index; these read the index a record
// holds and name it through the tables' officer rule (GetOfficerNameAlt):
// officer 0..2,102 -> the root's officer-to-person map -> GetPersonName,
// or GetPersonName(-1) when there is no such person.

#include <cstdint>

struct GrowthRecord;
struct OfficerRecord;

// The officer the record is, by its own index: a record that was never
// loaded (index -1) and a null record name person -1.
const char* GetOfficerName(const OfficerRecord* record);
// The officer that owns the growth record (GetGrowthOwnerOfficer), by the
// same rule.
const char* GetOfficerNameByField(const GrowthRecord* record);
// The person name of master character `character` (0..2,359): its person
// word names it, and a word outside 0..2,269 (a damaged or received record)
// names person -1, as does a character outside the table.
const char* GetCharacterPersonName(int32_t character);
// The name shown for created officer `officer` (850..2,049, the entries of
// the created-officer table): the person name of the character it copies
// (its reference 0..2,359, by GetCharacterPersonName), else
// its own name text. The empty text without the table or the entry, and
// for an own name that fills its field without a terminator.
const char* GetEditOfficerName(int32_t officer);
