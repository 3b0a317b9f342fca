/*
 * Lays lines into a fixed table where a zero flag word marks a free entry, and notes the order of
 * laying in a separate list of indices. The table must be reset before its first use, since both
 * the search and the list depend on its zeroed words.
 */
#include "game/battle/behaviour/battle_lines.h"

#include <cmath>
#include <cstring>

#include "game/stage/stage_heights.h"

void ResetBattleLineTable(BattleLineTable* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  table->usedCapacity = kBattleLineCount;
}

int32_t FindFreeBattleLine(const BattleLineTable* table) {
  if (table == nullptr) return -1;
  for (int32_t i = 0; i < kBattleLineCount; ++i) {
    if (table->entries[i].flags == 0) return i;
  }
  return -1;
}

int32_t AddBattleLine(BattleLineTable* table, int32_t kind, const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  const int32_t index = FindFreeBattleLine(table);
  if (index < 0) return -1;
  BattleLineEntry& entry = table->entries[index];
  entry.word0 = 0;
  entry.flags = kBattleLineLaid;
  entry.kind = static_cast<uint16_t>(kind);
  entry.from = from;
  entry.to = to;
  // The ground query answers 0 off the stage and clamps to 0..30000 itself.
  entry.to.y = GetGroundHeightAt(&entry.to, nullptr, nullptr);
  const float dx = entry.to.x - entry.from.x;
  const float dz = entry.to.z - entry.from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // The length word keeps the low 16 bits of the truncated distance; a
  // point that is not a number gives 0.
  entry.length = std::isfinite(length) && length < 4294967296.0f
                     ? static_cast<uint16_t>(static_cast<uint32_t>(length))
                     : 0;
  const int32_t capacity = table->usedCapacity < kBattleLineCount ? table->usedCapacity : kBattleLineCount;
  // A full list does not undo the line: the entry stays laid and its index is returned, only
  // without a place in the order. Testing both ends keeps a count out of range from writing
  // outside the array.
  if (table->usedCount >= 0 && table->usedCount < capacity) {
    table->used[table->usedCount++] = static_cast<uint16_t>(index);
  }
  return index;
}
