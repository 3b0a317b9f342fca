#pragma once
// The item value bonus table: a process-wide record that could raise weapon
// values by a percentage while enabled. Nothing in the program enables or
// fills it, so every query answers "no bonus".

#include <cstdint>

inline constexpr int32_t kBonusKinds = 9;
inline constexpr int32_t kBonusKindEntries = 25;
inline constexpr uint32_t kBonusTableBytes = 5264;
inline constexpr int32_t kBonusKindActiveByte = 15;

struct BonusTable {
  uint32_t count;
  uint8_t enabled;
  uint8_t baseActive;
  uint8_t pad6[2];
  uint32_t rate;  // percent
  int16_t kindLists[kBonusKinds][kBonusKindEntries];  // -1: no entry
  uint8_t kindFlags[kBonusKinds][kBonusKindEntries];  // byte 15: the kind's active byte
  uint8_t rest[kBonusTableBytes - 12 - kBonusKinds * kBonusKindEntries * 3];
};
static_assert(sizeof(BonusTable) == kBonusTableBytes);

// Made once on the program heap, initialised; stays null without room.
void CreateBonusTable();
void InitBonusTable(BonusTable* table);
void DestroyBonusTable();
BonusTable* GetBonusTable();

bool IsBonusActive(const BonusTable* table, bool apply);
uint32_t GetBonusPercent(const BonusTable* table, bool apply);
float GetBonusFactor(const BonusTable* table, bool apply);
