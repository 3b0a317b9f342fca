#pragma once
// BattleParamRecord: the five battle parameter records that the battle
// set-up fills. The battle snapshot of a save holds a record byte for byte,
// so the layout below is the save's.
//
// Sections: record, table lifecycle, access, element and slot writers.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

inline constexpr int32_t kBattleParamElements = 29;

struct BattleParamRecord {
  uint8_t flags;
  int8_t mode;  // 0..5: also the record's entry in the table (5: none)
  int8_t slot;  // element 0..28 used by the slot writers
  uint8_t reserved;
  int16_t group1[kBattleParamElements];
  int16_t group2[kBattleParamElements];
  int16_t group3[kBattleParamElements][2];
  int16_t single;
  uint8_t remainder[166];  // filled by the battle set-up
};
static_assert(sizeof(BattleParamRecord) == 404);
static_assert(offsetof(BattleParamRecord, group1) == 4);
static_assert(offsetof(BattleParamRecord, group2) == 62);
static_assert(offsetof(BattleParamRecord, group3) == 120);
static_assert(offsetof(BattleParamRecord, single) == 236);
static_assert(offsetof(BattleParamRecord, remainder) == 238);

inline constexpr int32_t kBattleParamRecordCount = 5;

struct BattleParamTable {
  BattleParamRecord records[kBattleParamRecordCount];
};

// ------------------------------------------------------- table lifecycle
// Clears the record, then slot, the three groups and the single word -1.
void InitBattleParamRecord(BattleParamRecord* record);
void ConstructBattleParamTable(BattleParamTable* table);
void ResetBattleParamTable(BattleParamTable* table);  // every record initialised
bool AllocateBattleParamTable();
void ReleaseBattleParamTable();
BattleParamTable* GetBattleParamTable();
extern const GameStateTableOps kBattleParamTableOps;

// ------------------------------------------------------------------ access
BattleParamRecord* GetBattleParamRecord(BattleParamTable* table, int32_t n);
const BattleParamRecord* GetBattleParamRecord(const BattleParamTable* table, int32_t n);

bool TestBattleParamFlag(const BattleParamRecord* record, int32_t bit);  // bits 0..7
void SetBattleParamFlag(BattleParamRecord* record, int32_t bit, bool on);
// 0..5, else -1.
int32_t GetBattleParamMode(const BattleParamRecord* record);
void SetBattleParamMode(BattleParamRecord* record, int32_t mode);  // 0..5 or -1
int32_t GetBattleParamSlot(const BattleParamRecord* record);  // as stored; -1 for null
void SetBattleParamSlot(BattleParamRecord* record, int32_t slot);  // 0..28 or -1
void ResetBattleParamSlot(BattleParamRecord* record);  // slot 0
// Copies the record into the table entry its mode names (0..4), unless it
// is that entry; a mode of 5 or outside 0..5 stores nothing.
void StoreBattleParamRecord(BattleParamTable* table, const BattleParamRecord* record);

// ------------------------------------------------- element and slot writers
// Element 0..28 (and member 0..1 for group 3); other numbers are ignored
// by the writers and read -1.
int32_t GetBattleParamGroup1(const BattleParamRecord* record, int32_t element);
int32_t GetBattleParamGroup2(const BattleParamRecord* record, int32_t element);
int32_t GetBattleParamGroup3(const BattleParamRecord* record, int32_t element, int32_t member);
void SetBattleParamGroup1(BattleParamRecord* record, int32_t element, int16_t value);
void SetBattleParamGroup2(BattleParamRecord* record, int32_t element, int16_t value);
void SetBattleParamGroup3(BattleParamRecord* record, int32_t element, int32_t member,
                          int16_t value);
// The same at element = the record's slot; nothing while the slot is not
// 0..28.
void SetBattleParamGroup1AtSlot(BattleParamRecord* record, int16_t value);
void SetBattleParamGroup2AtSlot(BattleParamRecord* record, int16_t value);
void SetBattleParamGroup3AtSlot(BattleParamRecord* record, int32_t member, int16_t value);
