/*
 * Sums what holds a base and keeps its durability in bounds. RecomputeBaseStrength adds
 * durability, the armies of the owner's side standing in the base and its garrison army, then
 * stores the sum in the shared battle data block. A sum below zero goes back through
 * AddBaseDurability, so durability and total change in the same call.
 */
#include "game/battle/sim/base_strength.h"

#include <algorithm>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// The soldiers a group holds on the field and in reserve.
int32_t GroupMembers(const BattleGroupRecord& group) {
  // Each count is floored by itself: -3 units and 10 reserves give 10, not 7.
  return std::max(group.unitCount, 0) + std::max(group.reserveCount, 0);
}

int32_t ArmyMembers(const BattleDataBlock& block, const BattleArmyRecord& army) {
  int64_t sum = 0;
  const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t group = army.groupList[i];
    if (group >= 0 && group < kBattleGroups) sum += GroupMembers(block.groups[group]);
  }
  // The cap leaves the caller room to add kApproachingArmyWeight in 32 bits.
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX / 4));
}

}  // namespace

void AddBaseDurability(int32_t base, int32_t delta) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return;
  BattleBaseRecord& record = block->bases[base];
  const int64_t moved = int64_t{record.strength} + delta;
  // The upper bound is itself never below -1000, so a lower maximum still gives -1000.
  record.strength = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(moved, kLeastBaseDurability), std::max(record.strengthMax, kLeastBaseDurability)));
}

int32_t RecomputeBaseStrength(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base < 0 || base >= kBattleBases) return 0;
  BattleBaseRecord& record = block->bases[base];
  if (TestGameModeFlags(kModeBaseStrengthFixed, 0) && !TestGameModeFlags(kModeRestoringSave, 0)) {
    return record.strengthMax;
  }
  const int32_t owner = record.owner;
  if (owner != 0 && owner != 1) return 0;

  int64_t approaching = 0;
  for (const BattleArmyRecord& army : block->armies) {
    if (army.side != owner || army.currentBase != base) continue;
    approaching += (army.flagsB & kPlayersArmy) != 0 ? 1 : ArmyMembers(*block, army) + kApproachingArmyWeight;
  }

  // The side's camp, not its number, picks the garrison range; base 7 reads that range's first
  // index + 7.
  const int32_t garrison =
      (block->sides[owner].camp == 0 ? kFirstGarrisonArmy : kSecondGarrisonArmy) + base;
  const BattleArmyRecord& guard = block->armies[garrison];
  int32_t lastGroupSlots = 0;
  const int32_t groups = std::clamp(guard.groupCount, 0, kArmyGroupListCapacity);
  if (groups > 0) {
    const int32_t last = guard.groupList[groups - 1];
    if (last >= 0 && last < kBattleGroups) lastGroupSlots = std::max(block->groups[last].size, 0);
  }
  int64_t total = int64_t{record.strength} + approaching + lastGroupSlots + ArmyMembers(*block, guard);
  // Only durability can be negative here. Durability -200 with 80 from soldiers and slots gives
  // -120; raising it by 120 leaves -80, which the same 80 brings to the stored 0.
  if (total < 0) {
    AddBaseDurability(base, static_cast<int32_t>(std::min<int64_t>(-total, INT32_MAX)));
    total = 0;
  }
  record.strengthTotal = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  return record.strengthTotal;
}
