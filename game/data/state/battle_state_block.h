#pragma once
// BattleStateBlock: the one static block that carries a battle's parameter
// record and the two sides' starting state from the set-up steps into the
// battle. It is reset before each battle and lives for the whole process.
//
// Sections: records, initialisers, the block.

#include <cstddef>
#include <cstdint>

#include "game/data/state/battle_param_record.h"
#include "game/data/state/growth_record.h"

// ----------------------------------------------------------------- records
// The side record keeps this part twice: the working values and the copy
// they are compared with or restored from.
struct BattleStateSidePart {
  int16_t words[12];  // the second starts -1, the others 0
};
static_assert(sizeof(BattleStateSidePart) == 24);

struct BattleStateSideRecord {
  int16_t ids[3];     // -1
  int16_t values[4];  // 2, 250, 600, 150
  uint8_t pad[2];
  GrowthRecord growth;  // a growth record of its own, not one of the table's
  BattleStateSidePart part;
  int32_t value;  // -1
  BattleStateSidePart partCopy;
};
static_assert(sizeof(BattleStateSideRecord) == 300);
static_assert(offsetof(BattleStateSideRecord, values) == 6);
static_assert(offsetof(BattleStateSideRecord, growth) == 16);
static_assert(offsetof(BattleStateSideRecord, part) == 248);
static_assert(offsetof(BattleStateSideRecord, value) == 272);
static_assert(offsetof(BattleStateSideRecord, partCopy) == 276);

inline constexpr int32_t kBattleStateSides = 2;

struct BattleStateBlock {
  int32_t firstWord;  // 0
  BattleParamRecord params;
  uint8_t flags;  // bit 1: the battle's option; 0 after a reset
  uint8_t spare;
  uint8_t pad[2];
  BattleStateSideRecord sides[kBattleStateSides];
};
static_assert(sizeof(BattleStateBlock) == 1012);
static_assert(offsetof(BattleStateBlock, params) == 4);
static_assert(offsetof(BattleStateBlock, flags) == 408);
static_assert(offsetof(BattleStateBlock, sides) == 412);

// ------------------------------------------------------------ initialisers
// Three ids -1; 2, 250, 600, 150; the growth record by InitGrowthRecord;
// the part cleared with its second word -1; the 32-bit value -1; the copy
// equal to the part. Every byte is written. Nothing for null.
void InitBattleSideRecord(BattleStateSideRecord* record);

// Resets the static block: first word 0, the parameter record by
// InitBattleParamRecord, the flag bytes 0, both side records by
// InitBattleSideRecord. Main thread, between battles.
void InitBattleStateBlock();

// --------------------------------------------------------------- the block
// The static block; the first call (from any thread) resets it once.
BattleStateBlock* GetBattleStateBlock();
