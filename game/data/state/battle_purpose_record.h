#pragma once
// BattlePurposeRecord: the 100 battle purposes, thirteen words and twelve
// flags each, with no index and no state word.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct BattlePurposeRecord {
  uint16_t words[13];  // signedness per word: see GetBattlePurposeWord
  uint8_t flags[2];    // bits 0..11
  uint8_t extra[8];    // not part of the row; the load leaves them as they are
};
static_assert(sizeof(BattlePurposeRecord) == 36);
static_assert(offsetof(BattlePurposeRecord, flags) == 26);
static_assert(offsetof(BattlePurposeRecord, extra) == 28);

inline constexpr int32_t kBattlePurposeRecordCount = 100;
inline constexpr int32_t kBattlePurposeWordCount = 13;
inline constexpr int32_t kBattlePurposeFlagCount = 12;
inline constexpr uint32_t kBattlePurposeRowBytes = 38;

struct BattlePurposeTable {
  BattlePurposeRecord records[kBattlePurposeRecordCount];
};

// Every record zero except words 0 and 2 (-1); construction and reset are
// the same, since there is no index to keep.
void ConstructBattlePurposeTable(BattlePurposeTable* table);
void ResetBattlePurposeTable(BattlePurposeTable* table);
bool AllocateBattlePurposeTable();
void ReleaseBattlePurposeTable();
BattlePurposeTable* GetBattlePurposeTable();
extern const GameStateTableOps kBattlePurposeTableOps;

BattlePurposeRecord* GetBattlePurposeRecord(BattlePurposeTable* table, int32_t n);
const BattlePurposeRecord* GetBattlePurposeRecord(const BattlePurposeTable* table, int32_t n);

// Word n (0..12) as stored: words 7 and 8 unsigned, the others signed; -1
// for another n or a null record. The setter takes what the word's
// signedness holds.
int32_t GetBattlePurposeWord(const BattlePurposeRecord* record, int32_t n);
void SetBattlePurposeWord(BattlePurposeRecord* record, int32_t n, int32_t value);
// True when word 1 holds 0; false for a null record.
bool IsBattlePurposeWord1Zero(const BattlePurposeRecord* record);
bool TestBattlePurposeFlag(const BattlePurposeRecord* record, int32_t bit);  // bits 0..11
void SetBattlePurposeFlag(BattlePurposeRecord* record, int32_t bit, bool on);
// Byte n (0..7) of the part after the flags, unsigned; -1 otherwise.
int32_t GetBattlePurposeExtra(const BattlePurposeRecord* record, int32_t n);
void SetBattlePurposeExtra(BattlePurposeRecord* record, int32_t n, int32_t value);

// 100 rows of 38 bytes: the thirteen words, then flag bits 0..11.
bool SerializeBattlePurposeTable(CArchive& archive, BattlePurposeTable* table);
