#pragma once
// WeaponTypeRecord: the 125 weapon types of the master data (sub-file 23).
//
// Sections: the record and its table, the table's life, record access,
// field getters and setters, the row serialiser with the derivation of
// group and byte B from the weapons.
//
// Group and byte B are not in the row: each type takes them from its
// weapons while the table is serialised, so the weapon table must be
// loaded first.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;
struct WeaponTable;

inline constexpr int32_t kWeaponTypeCount = 125;
inline constexpr int32_t kWeaponTypeStats = 4;
inline constexpr uint32_t kWeaponTypeRowBytes = 6;

// ------------------------------------------------- the record and table
struct WeaponTypeRecord {
  int8_t group;         // 0..3, derived from the weapons
  int8_t byteB;         // 0..8, derived from the weapons
  uint16_t weaponCount;
  uint8_t stats[kWeaponTypeStats];
  int8_t byteC;         // 0..49
  int8_t byteD;         // 0..7
  uint8_t reserved[2];
  uint32_t state;
  int32_t index;        // own position 0..124, -1 before the load
  uint32_t savedState;
};
static_assert(sizeof(WeaponTypeRecord) == 24);
static_assert(offsetof(WeaponTypeRecord, weaponCount) == 2);
static_assert(offsetof(WeaponTypeRecord, stats) == 4);
static_assert(offsetof(WeaponTypeRecord, byteC) == 8);
static_assert(offsetof(WeaponTypeRecord, state) == 12);
static_assert(offsetof(WeaponTypeRecord, index) == 16);
static_assert(offsetof(WeaponTypeRecord, savedState) == 20);

struct WeaponTypeTable {
  WeaponTypeRecord records[kWeaponTypeCount];
};
static_assert(sizeof(WeaponTypeTable) == 3000);

// --------------------------------------------------------- table life
// As for the weapon table (weapon_record.h).
WeaponTypeTable* GetWeaponTypeTable();
bool AllocateWeaponTypeTable();
void ReleaseWeaponTypeTable();
// The root's entry for this table.
extern const GameStateTableOps kWeaponTypeTableOps;

void ConstructWeaponTypeTable(WeaponTypeTable* table);
void ResetWeaponTypeTable(WeaponTypeTable* table);
void ResetWeaponTypeRecord(WeaponTypeRecord* record);
void SaveWeaponTypeStates(WeaponTypeTable* table);
void RevertWeaponTypeStates(WeaponTypeTable* table);
void SaveWeaponTypeRecordState(WeaponTypeRecord* record);
void RevertWeaponTypeRecordState(WeaponTypeRecord* record);

// ------------------------------------------------------- record access
WeaponTypeRecord* GetWeaponTypeRecord(WeaponTypeTable* table, int32_t i);  // 0..124

// ---------------------------------------------- getters and setters
int32_t GetWeaponTypeGroup(const WeaponTypeRecord* record);  // 0..3, else -1
int32_t GetWeaponTypeByteB(const WeaponTypeRecord* record);  // 0..8, else -1
uint32_t GetWeaponTypeCount(const WeaponTypeRecord* record);
// Stat byte 0..3; 0 for another element.
int32_t GetWeaponTypeStat(const WeaponTypeRecord* record, int32_t element);
int32_t GetWeaponTypeByteC(const WeaponTypeRecord* record);  // 0..49, else -1
int32_t GetWeaponTypeByteD(const WeaponTypeRecord* record);  // 0..7, else -1
int32_t GetWeaponTypeIndex(const WeaponTypeRecord* record);  // 0..124, else -1
// Group takes 0..3 or -1, byte B 0..8 or -1; other values are ignored.
void SetWeaponTypeGroup(WeaponTypeRecord* record, int32_t group);
void SetWeaponTypeByteB(WeaponTypeRecord* record, int32_t byteB);
void SetWeaponTypeCount(WeaponTypeRecord* record, uint32_t count);
// True when the record is loaded and its byte B is 0..8: only then do the
// character lists show the type by name.
bool IsWeaponLevelBelow9(const WeaponTypeRecord* record);

// ---------------------------------------------------- row serialiser
// For every type in index order: the index is set, group and byte B are
// derived from `weapons` (below), the six row bytes are moved in the
// archive's direction, and bit 0 of the live state is cleared. The
// derivation runs in every mode. A row that does not fit leaves its record
// and all later ones as they were and makes the result false.
//
// Derivation: a weapon counts for type t when its index is 0..4943 and its
// type is t; visiting the counting weapons in id order, a group (byte B)
// that is not yet valid takes the weapon's group when 0..3 (byte D when
// 0..8), else -1. So the first weapon with a valid value decides, and a
// type without weapons keeps what it held. Without a weapon table nothing
// is derived.
bool SerializeWeaponTypeTable(CArchive* archive, WeaponTypeTable* table,
                              const WeaponTable* weapons);
// The same over the global weapon table.
bool SerializeWeaponTypeTable(CArchive* archive, WeaponTypeTable* table);
bool SerializeWeaponTypeRow(CArchive* archive, WeaponTypeRecord* record);
