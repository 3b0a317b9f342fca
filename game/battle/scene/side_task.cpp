#include "game/battle/scene/side_task.h"

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"

namespace {

constexpr int32_t kLastCommanderArmy = 48;
constexpr uint32_t kSideAllArmiesOut = 0x1;
constexpr uint32_t kSideOneGaveUpMark = 104;
constexpr int32_t kMostRemembered = 100;
constexpr int32_t kRedeployStep = 3;

}  // namespace

void SideTask(uint32_t value) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || value >= static_cast<uint32_t>(kBattleDataSides)) return;
  const int32_t side = static_cast<int32_t>(value);
  const BattleSideRecord& record = block->sides[side];
  if (TestGameModeFlags(kModeTasksPaused, 0)) return;
  if (record.commanderArmy < 0 || record.commanderArmy > kLastCommanderArmy) return;
  if ((record.listFlags & kSideAllArmiesOut) != 0) return;
  // Before it, every sixth second, the rating comparison with the first
  // player's side and the side's counter step; after it the strength
  // sum, level, decay and income steps and the side alerts.
  RedeployWithdrawnArmies(block, side);
}

int32_t RedeployWithdrawnArmies(BattleDataBlock* block, int32_t side) {
  if (block == nullptr || side < 0 || side >= kBattleDataSides) return kBattleNoArmy;
  BattleSideRecord& record = block->sides[side];
  int32_t remembered[kMostRemembered];
  int32_t count = 0;
  for (int32_t n = 0; n < record.regularArmies.Size(); ++n) {
    const int32_t army = record.regularArmies.entries[n];
    if (army >= kBattleArmies) continue;
    BattleArmyRecord& armyRecord = block->armies[army];
    if ((armyRecord.flags & kArmyFlagWithdrawn) == 0) continue;
    SideSetupEntry* entry = army < kArmiesWithSetupEntry ? &block->sideSetup[army] : nullptr;
    if (entry != nullptr && (entry->state == 1 || entry->state == 2)) {
      if (entry->state == 1 && side == 1) SetGameModeMarkBit(kSideOneGaveUpMark);
      armyRecord.flags &= ~kArmyFlagWithdrawn;
      armyRecord.orderWords[0] = armyRecord.orderWords[1] = 0;
      entry->deadline = -1;
      entry->penalty = 0;
      armyRecord.flagsB &= ~kArmyFixedGrade;
      // The army's record is reset here (the battle rules).
      entry->state = 0;
      continue;
    }
    if (armyRecord.orderWords[0] != 0 && count < kMostRemembered) remembered[count++] = army;
  }
  if (count == 0) return kBattleNoArmy;
  const int64_t advanced = static_cast<int64_t>(record.redeployCounter) + count + kRedeployStep;
  record.redeployCounter = static_cast<int32_t>(std::min<int64_t>(advanced, record.redeployLimit));
  if (record.redeployCounter < record.redeployLimit) return kBattleNoArmy;
  // One draw even for a single army: the order of the shared generator's
  // steps is part of the rule. The drawn army is redeployed from its
  // order entry (DeployArmyAt of the battle simulation) by the caller that
  // has it; the counter returns to 0 once that succeeds.
  return remembered[NextRandom() % static_cast<uint32_t>(count)];
}
