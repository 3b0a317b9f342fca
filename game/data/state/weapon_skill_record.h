#pragma once
// WeaponSkillRecord: the 50 weapon skills of the master data (sub-file 5).
//
// Sections: the record and its table, the table's life, record access,
// getters, the row serialiser.
//
// The meaning of the skill fields is the battle code's; here they are kept
// and moved as stored.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kWeaponSkillCount = 50;
inline constexpr int32_t kWeaponSkillBytes = 10;
inline constexpr int32_t kWeaponSkillWords = 2;
inline constexpr uint32_t kWeaponSkillRowBytes = 19;

// ------------------------------------------------- the record and table
struct WeaponSkillRecord {
  uint8_t bytes[kWeaponSkillBytes];
  uint8_t reserved0[2];
  uint32_t value;
  uint8_t extraByte;
  uint8_t reserved1;
  int16_t words[kWeaponSkillWords];
  uint8_t reserved2[2];
  uint32_t state;
  int32_t index;  // own position 0..49, -1 before the load
  uint32_t savedState;
};
static_assert(sizeof(WeaponSkillRecord) == 36);
static_assert(offsetof(WeaponSkillRecord, value) == 12);
static_assert(offsetof(WeaponSkillRecord, extraByte) == 16);
static_assert(offsetof(WeaponSkillRecord, words) == 18);
static_assert(offsetof(WeaponSkillRecord, state) == 24);
static_assert(offsetof(WeaponSkillRecord, index) == 28);
static_assert(offsetof(WeaponSkillRecord, savedState) == 32);

struct WeaponSkillTable {
  WeaponSkillRecord records[kWeaponSkillCount];
};
static_assert(sizeof(WeaponSkillTable) == 1800);

// --------------------------------------------------------- table life
// As for the weapon table (weapon_record.h).
WeaponSkillTable* GetWeaponSkillTable();
bool AllocateWeaponSkillTable();
void ReleaseWeaponSkillTable();
// The root's entry for this table.
extern const GameStateTableOps kWeaponSkillTableOps;

void ConstructWeaponSkillTable(WeaponSkillTable* table);
void ResetWeaponSkillTable(WeaponSkillTable* table);
void ResetWeaponSkillRecord(WeaponSkillRecord* record);
void SaveWeaponSkillStates(WeaponSkillTable* table);
void RevertWeaponSkillStates(WeaponSkillTable* table);
void SaveWeaponSkillRecordState(WeaponSkillRecord* record);
void RevertWeaponSkillRecordState(WeaponSkillRecord* record);

// ------------------------------------------------------- record access
WeaponSkillRecord* GetWeaponSkillRecord(WeaponSkillTable* table, int32_t i);  // 0..49

// ------------------------------------------------------------- getters
// Byte 0..9; 0 for another element.
int32_t GetWeaponSkillByte(const WeaponSkillRecord* record, int32_t element);
// The tenth byte is non-zero.
bool IsWeaponSkillByte9Set(const WeaponSkillRecord* record);
uint32_t GetWeaponSkillValue(const WeaponSkillRecord* record);
int32_t GetWeaponSkillExtraByte(const WeaponSkillRecord* record);
// Word 0 or 1 as stored; another element reads -1, the words' initial
// value.
int32_t GetWeaponSkillWord(const WeaponSkillRecord* record, int32_t element);
int32_t GetWeaponSkillIndex(const WeaponSkillRecord* record);  // 0..49, else -1

// ---------------------------------------------------- row serialiser
// For every skill in index order: the index is set, the 19 row bytes are
// moved in the archive's direction, and bit 0 of the live state is
// cleared. A row that does not fit leaves its record and all later ones as
// they were and makes the result false.
bool SerializeWeaponSkillTable(CArchive* archive, WeaponSkillTable* table);
bool SerializeWeaponSkillRow(CArchive* archive, WeaponSkillRecord* record);
