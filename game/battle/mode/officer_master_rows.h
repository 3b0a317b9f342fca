#pragma once
// The battle's questions about the officer master table by row number
// (0..2359): the officer id, person and class bytes a row carries, range
// tests on its officer id, tests on its type code, kind word and flag
// bits. All read-only; called from the stepping thread, the
// "ThreadUpdateAlgo" worker and the actor passes without locks, because
// the table does not change during a battle.
//
// Every query checks the row first (a negative row or one above 2359
// answers false or -1 without touching the table), then reads the row of
// the loaded table (GetCharacterTable; no table answers as a row out of
// range). A stored value outside its field's range reads as none, so a
// negative officer id is never "low" and a type code of 255 or more
// matches no tested code.
//
// Existing forms kept under their own names: the officer-to-row map is
// GetRootOfficerCharacter (game_state_root.h); the three bounded table
// getters are GetAnimalRecord (the 280-entry table), GetTable35Record and
// GetItemRecord (the 83 items); the record forms of these tests that the
// actors use take a CharacterRecord (actor_kind_choice.h, the predicates
// of character_record.h).

#include <cstdint>

// Officer ids a row may carry: 0..2102 name an officer; 0..99 are the low
// (generic) officers; 100..837 and 2053..2102 the playable ones.
inline constexpr int32_t kMasterRowLastOfficer = 2102;
inline constexpr int32_t kLastLowOfficerId = 99;

// ------------------------------------------------------------- value getters
// -1 for a row out of range or a stored value outside the range named.
int32_t GetCharacterOfficerIndex(int32_t row);  // officer id 0..2102
int32_t GetMasterRowPersonId(int32_t row);      // person id 0..2269
int32_t GetMasterRowByte53(int32_t row);        // byte A 0..23
int32_t GetMasterRowByte54(int32_t row);        // byte B, the class byte 0..49

// ------------------------------------------------------------ officer ids
// The row's officer id is 0..2102. The second name is the same test under
// the other name the battle's callers know it by.
bool IsOfficerRow(int32_t row);
inline bool IsOfficerRowB(int32_t row) { return IsOfficerRow(row); }
// IsOfficerRow of the master row a record carries in its `masterRow`
// field (army and group records of the battle data block).
template <typename Holder>
bool IsHolderOfficerRow(const Holder& holder) {
  return IsOfficerRow(holder.masterRow);
}
// Officer id 100..837 or 2053..2102.
bool IsPlayableOfficerRow(int32_t row);
// Officer id 0..99.
bool IsLowOfficerIdRow(int32_t row);
// Kind word 2308 or 2309 (one of them for the two single forms) and an
// officer id 0..2102.
bool IsSpecialOfficerRow(int32_t row);
bool IsKind2308OfficerRow(int32_t row);
bool IsKind2309OfficerRow(int32_t row);

// ------------------------------------------------------- kind, type, flags
// The kind word (none outside 0..2359) is 2050.
bool IsMasterRowKind2050(int32_t row);
bool IsMasterRowType16(int32_t row);
bool IsMasterRowType189(int32_t row);
bool IsRowTypeCode184To197(int32_t row);
// 198..204 or 208..217: 205, 206 and 207 are not beasts.
bool IsRowTypeCode198To204Or208To217(int32_t row);
// Bit 7 of the high flag byte: the edit officer flag (flag bit 31).
bool IsOfficerRowFlag7(int32_t row);
// Bit 3 of the class flag byte (flag bit 3).
bool IsMasterRowFlagB3(int32_t row);
