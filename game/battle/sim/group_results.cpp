/*
 * Copies the position and heading of each fielded army's current group onto the army record, so
 * that whoever reads the army afterwards sees where its group stands now.
 */
#include "game/battle/sim/group_results.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "game/battle/mode/battle_data_block.h"

namespace {
// The army's first flag bit: no group on the field.
constexpr uint32_t kArmyNoGroupOnField = 0x4;
}  // namespace

void SyncArmyPositions() {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return;
  for (BattleArmyRecord& army : block->armies) {
    if (army.side < 0 || army.side >= kBattleDataSides || (army.flags & kArmyNoGroupOnField) != 0) continue;
    // The clamp keeps the list position from reading past groupList; with a count of 0 no position
    // passes and group 0 is used.
    const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
    const int32_t group =
        army.groupPosition >= 0 && army.groupPosition < count ? army.groupList[army.groupPosition] : 0;
    const BattleGroupRecord* record = GetGroupRecord(group);
    if (record == nullptr) continue;
    std::copy(std::begin(record->position), std::end(record->position), std::begin(army.position));
    army.angle = record->heading;
  }
}
