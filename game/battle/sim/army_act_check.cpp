/*
 * Runs its tests in turn and returns at the first refusal, writing nothing to the records it
 * reads. The null and side tests come first because the leader test uses the record's side as an
 * index into the block's sides.
 */
#include "game/battle/sim/army_act_check.h"

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

constexpr uint32_t kArmyCannotAct = 0x7u | 0x8u | 0x40000u;
// Only armies below 100 can stand in a side's five leader slots.
constexpr int32_t kLeaderArmyLimit = 100;

// Whether `army` holds one of the five leader slots of its side's record.
bool IsSideLeader(const BattleDataBlock& block, const BattleArmyRecord& record, int32_t army) {
  // An army of 100 or more is turned down before the slots are searched, whatever they hold.
  return army < kLeaderArmyLimit && IsSideKeyArmy(block.sides[record.side], army);
}

}  // namespace

bool CanArmyAct(int32_t army, bool sideCheck, bool orderSeven) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr || (record->side != 0 && record->side != 1)) return false;
  if ((record->flags & kArmyCannotAct) != 0 || (record->flagsB & kPlayersArmy) != 0) return false;
  if (sideCheck && IsSideLeader(*block, *record, army)) return false;
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  // Without an AI record the order counts as 0, so neither order test below can refuse the army.
  const int32_t order = ai != nullptr ? ai->order : 0;
  if ((order >= 13 && order <= 17) || order == 21) return false;
  return !(orderSeven && order == 7);
}

bool IsSideKeyArmy(const BattleSideRecord& side, int32_t army) {
  for (const int32_t leader : side.keyArmies) {
    if (leader == army) return true;
  }
  return false;
}
