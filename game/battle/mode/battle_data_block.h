#pragma once
// The battle data block: per side (two sides) the two edit soldier numbers
// and the two edit horse numbers of the side's units, written by the
// battle's set-up and read when a scene starts (the edit unit models are
// cached then). Signed 16-bit numbers; -1 names no unit.
//
// Only the unit words exist so far; the battle's set-up fills them.

#include <cstdint>

inline constexpr int32_t kBattleDataSides = 2;
inline constexpr int32_t kBattleDataUnitWords = 2;

struct BattleDataSide {
  int16_t soldiers[kBattleDataUnitWords];
  int16_t horses[kBattleDataUnitWords];
};

struct BattleDataBlock {
  BattleDataSide sides[kBattleDataSides];
};

// The block, made on first use with every word -1. Never freed.
BattleDataBlock* GetBattleDataBlock();
// Every unit word back to -1.
void ResetBattleDataUnits(BattleDataBlock* block);
