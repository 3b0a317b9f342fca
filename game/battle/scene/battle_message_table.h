#pragma once
// The battle's static message table: 512 entries of four 32-bit values over
// a static 8,192-byte buffer, or over a table taken from the engine
// allocator (the owned flag set). The record is built once and kept from
// battle to battle: the battle data set-up builds it and, like the battle
// records' reset, puts the static buffer back in place (cleared), and the
// release of the battle work gives an owned table back.
//
// Runs on the thread that steps the scene while the battle does not run.

#include <cstdint>

inline constexpr int32_t kBattleMessageTableCapacity = 512;
inline constexpr int32_t kBattleMessageEntryValues = 4;
inline constexpr uint32_t kBattleMessageTableBytes = 8192;

struct BattleMessageTable {
  int32_t* entries;  // capacity x kBattleMessageEntryValues words; null none
  int32_t capacity;
  int32_t count;
  uint8_t owned;  // entries came from the engine allocator
};

// The table, built on first use over the cleared static buffer (capacity
// 512, count 0, not owned).
BattleMessageTable* GetBattleMessageTable();
// An owned table returned to the engine allocator; then the static buffer
// cleared and installed with capacity 512, count 0 and owned 0. Nothing
// without a table.
void ResetBattleMessageTable(BattleMessageTable* table);
// An owned table returned to the engine allocator and the pointer cleared
// (capacity and count 0 with it, so nothing reads the freed entries); the
// static buffer stays in place. Nothing without a table.
void ReleaseBattleMessageTable(BattleMessageTable* table);
// The static buffer's first word: lets a caller tell whether the table
// stands on it.
const int32_t* BattleMessageTableStaticBuffer();
