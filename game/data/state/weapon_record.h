#pragma once
// WeaponRecord: the 4,944 weapons of the master data (sub-file 4).
//
// Sections: the record and its table, the table's life (allocation,
// construction, reset, live and saved state), record access, field
// getters, flag bits and derived values, the row serialiser.
//
// Fields the master data leaves opaque (words A, B, C, byte D, most flag
// bits) are kept and moved as stored.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kWeaponCount = 4944;
inline constexpr int32_t kWeaponSkillSlots = 6;
inline constexpr int32_t kWeaponFlagBits = 8;
// Bytes of one weapon row in the master data.
inline constexpr uint32_t kWeaponRowBytes = 42;

// ------------------------------------------------- the record and table
struct WeaponRecord {
  int16_t type;    // WeaponTypeRecord index 0..124
  int8_t grade;    // 0..7
  int8_t group;    // 0..3
  uint16_t wordA;
  uint16_t reserved0;
  uint32_t price;
  uint16_t wordB;
  int16_t wordC;
  int16_t skills[kWeaponSkillSlots];        // WeaponSkillRecord index 0..49
  uint8_t skillLevels[kWeaponSkillSlots];   // read as at most 10
  uint8_t flags;                            // bits 0..7
  int8_t byteD;                             // 0..8
  int8_t unlock;
  uint8_t reserved1[3];
  uint32_t state;  // live state word; the load clears bit 0
  int32_t index;   // own position 0..4943, -1 before the load
  uint32_t savedState;
};
static_assert(sizeof(WeaponRecord) == 52);
static_assert(offsetof(WeaponRecord, price) == 8);
static_assert(offsetof(WeaponRecord, skills) == 16);
static_assert(offsetof(WeaponRecord, skillLevels) == 28);
static_assert(offsetof(WeaponRecord, flags) == 34);
static_assert(offsetof(WeaponRecord, unlock) == 36);
static_assert(offsetof(WeaponRecord, state) == 40);
static_assert(offsetof(WeaponRecord, index) == 44);
static_assert(offsetof(WeaponRecord, savedState) == 48);

struct WeaponTable {
  WeaponRecord records[kWeaponCount];
};
static_assert(sizeof(WeaponTable) == 257088);

// --------------------------------------------------------- table life
// The global table: null until AllocateWeaponTable, which constructs and
// resets a new table (nothing when it exists; false when the program heap
// has no room). ResetWeaponTable resets it when it exists;
// ReleaseWeaponTable frees it and clears the pointer.
WeaponTable* GetWeaponTable();
bool AllocateWeaponTable();
void ReleaseWeaponTable();
// The root's entry for this table.
extern const GameStateTableOps kWeaponTableOps;

// Every record at its initial values, index -1, both state words 0.
void ConstructWeaponTable(WeaponTable* table);
// Master fields and the live state word back to their initial values; the
// index and the saved state word stay.
void ResetWeaponTable(WeaponTable* table);
void ResetWeaponRecord(WeaponRecord* record);
// Live state into saved state, and back (every record, or one).
void SaveWeaponStates(WeaponTable* table);
void RevertWeaponStates(WeaponTable* table);
void SaveWeaponRecordState(WeaponRecord* record);
void RevertWeaponRecordState(WeaponRecord* record);

// ------------------------------------------------------- record access
// Record i (0..4943) of the table, else null.
WeaponRecord* GetWeaponRecord(WeaponTable* table, int32_t i);
// Address of the live state word; null for a null record.

// ------------------------------------------------------- field getters
// Out-of-range stored values read as -1 (0 where noted); a null record
// reads as if every field were out of range.
int32_t GetWeaponType(const WeaponRecord* record);   // 0..124
int32_t GetWeaponGrade(const WeaponRecord* record);  // 0..7
int32_t GetWeaponGroup(const WeaponRecord* record);  // 0..3
uint32_t GetWeaponWordA(const WeaponRecord* record);
uint32_t GetWeaponPrice(const WeaponRecord* record);
uint32_t GetWeaponWordB(const WeaponRecord* record);
int32_t GetWeaponWordC(const WeaponRecord* record);
// Skill id 0..49 of slot 0..5; -1 for another id or slot.
int32_t GetWeaponSkill(const WeaponRecord* record, int32_t slot);
// Level of slot 0..5, read as at most 10; 0 for another slot.
int32_t GetWeaponSkillLevel(const WeaponRecord* record, int32_t slot);
// Level of skill id 0..49 on the weapon: the level of the first slot
// holding it; 0 when no slot does, for another id or a null record.
int32_t FindWeaponSkillLevel(const WeaponRecord* record, int32_t skill);
int32_t GetWeaponByteD(const WeaponRecord* record);  // 0..8
int32_t GetWeaponUnlock(const WeaponRecord* record);
int32_t GetWeaponIndex(const WeaponRecord* record);  // 0..4943
// 0.05 x the price of weapon id (0..4943) of the global table, truncated;
// 0 for another id or before the table exists.
uint32_t GetWeaponTradeValue(int32_t weaponId);

// -------------------------------------- flag bits and derived values
// Bits 0..7; another bit reads false and is not changed.
bool TestWeaponRecordFlag(const WeaponRecord* record, int32_t bit);
void SetWeaponRecordFlag(WeaponRecord* record, int32_t bit, bool set);
// Style from the flag bits: bit 0 gives 0, else bit 1 gives 1, else bit 2
// gives 2, else 0.
int32_t GetStyleFromBits(const WeaponRecord* record);
// Loaded (index 0..4943) and typed (type 0..124).
bool IsWeaponValid(const WeaponRecord* record);
// The weapons of a type for a list: loaded weapons of that type (any type
// when the asked type is above 124) whose flag bit 3 is clear. The first
// three ids go to `firstIds` (when given); returns min(count, 3).
int32_t ListWeaponsOfType(const WeaponTable* table, int32_t type, int32_t* firstIds);

// ---------------------------------------------------- row serialiser
// One pass over all 4,944 rows, in either direction by the archive's
// mode: each record takes its index, moves its row, and has bit 0 of its
// live state cleared. A row that does not fit leaves its record (and all
// later ones) as they were and makes the result false.
bool SerializeWeaponTable(CArchive* archive, WeaponTable* table);
// One record's row, as the table serialiser moves it (the index is not
// touched here).
bool SerializeWeaponRow(CArchive* archive, WeaponRecord* record);
