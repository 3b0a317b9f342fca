/*
 * Looks up one battle record by index, then tests or sets its flag bits or compares a route node's
 * balance with a threshold. When the lookup gives no record, tests answer false and setters do
 * nothing. Tests by bit number share HasRecordBit, and the base setters share OrBaseFlags, which
 * adds bits and clears none.
 */
#include "game/battle/mode/battle_record_tests.h"

#include "game/battle/mode/battle_data_block.h"

namespace {

// The range test must come before the shift, since shifting a 32-bit word by a negative count or
// by 32 or more is undefined.
bool HasRecordBit(uint32_t word, int32_t bit) { return bit >= 0 && bit < 32 && ((word >> bit) & 1u) != 0; }

void OrBaseFlags(int32_t base, uint32_t bits) {
  BattleBaseRecord* record = GetBaseRecord(base);
  if (record != nullptr) record->baseFlags |= bits;
}

}  // namespace

bool TestArmyFlagBit(int32_t army, int32_t bit) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && HasRecordBit(record->flags, bit);
}

bool TestArmyFlagBBit(int32_t army, int32_t bit) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr && HasRecordBit(record->flagsB, bit);
}

bool IsGroupRecordInPlay(int32_t group) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  return record != nullptr && (record->flags & (kGroupOut | kGroupEmpty)) == 0;
}

bool TestUnitRecordFlags(int32_t unit, uint8_t bits) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr && (record->flags & bits) != 0;
}

bool TestBaseFlagBit(int32_t base, int32_t bit) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr && HasRecordBit(record->baseFlags, bit);
}

void SetBaseFlagBit0(int32_t base) { OrBaseFlags(base, 0x1u); }

void SetBaseFlagBit2(int32_t base) { OrBaseFlags(base, 0x4u); }

void SetBaseFlagBit11Or12(int32_t base, bool second) { OrBaseFlags(base, second ? 0x1000u : 0x800u); }

bool IsNodeLeaningToSide0(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  return record != nullptr && record->front >= kRouteNodeLeaning;
}

bool IsNodeLeaningToSide1(int32_t node) {
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(node);
  // A balance from -19 to 19 fails both tests, so a node can lean to neither side.
  return record != nullptr && record->front <= -kRouteNodeLeaning;
}
