/*
 * Carries out a side's command duties: SideTask checks that the side may act, then runs rating,
 * counter, redeployment, strength, decay, income and alerts in that order, several of them through
 * BattleTaskOps. Redeployment clears armies that gave up and collects those waiting, whose number
 * drives a counter in the side record until one of them is drawn and rebuilt. Alerts first gather
 * the side's available armies and send retreats, then give timed orders if no gathered army is
 * engaged.
 */
#include "game/battle/scene/side_task.h"

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/sim/army_deployment.h"
#include "game/data/state/battle_setup.h"

namespace {

constexpr int32_t kLastCommanderArmy = 48;
constexpr uint32_t kSideAllArmiesOut = 0x1;
constexpr uint32_t kSideOneGaveUpMark = 104;
constexpr int32_t kMostRemembered = 100;
constexpr int32_t kRedeployStep = 3;
constexpr int32_t kMostOrderSlots = 6;
constexpr uint32_t kArmyFlagRedeployed = 0x10;
constexpr uint32_t kArmyRedeployedLists = 0x201;
constexpr uint32_t kArmyFlagNoAlertOrder = 0x40000;
constexpr int32_t kAlertOrderKind = 40;
constexpr int32_t kAlertOrderTicks = 18000;
constexpr int32_t kRetreatFront = 85;

int32_t RuntimeState(int32_t army) { return TaskOpValueOr<int32_t>(0, GetBattleTaskOps().runtimeState, army); }

// Orders an army keeps through a side alert: they are its own errands.
bool KeepsOrder(int32_t order) { return order == 7 || (order >= 13 && order <= 17) || order == 21; }

}  // namespace

void SideTask(uint32_t value) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || value >= static_cast<uint32_t>(kBattleDataSides)) return;
  const int32_t side = static_cast<int32_t>(value);
  const BattleSideRecord& record = block->sides[side];
  if (TestGameModeFlags(kModeTasksPaused, 0)) return;
  if (record.commanderArmy < 0 || record.commanderArmy > kLastCommanderArmy) return;
  if ((record.listFlags & kSideAllArmiesOut) != 0) return;
  const BattleTaskOps& ops = GetBattleTaskOps();
  // Nothing remembers the last second served, so the steps chosen by the second, rating and
  // income, would run again if the task were called twice within one.
  const uint32_t second = GetModeFrameSeconds();
  if (second % 6 == 0) {
    const BattlePlayerRecord* first = GetTakingPartPlayerRecord(0);
    if (first != nullptr && first->side != side) RunTaskOp(ops.ratingStep, side, first->side);
  }
  RunTaskOp(ops.counterStep, side);
  RedeployWithdrawnArmies(block, side);
  RunTaskOp(ops.strengthSteps, side);
  RunTaskOp(ops.decayStep, side);
  // Side 0 is paid at second 0 of each minute, side 1 at second 30.
  if (second % 60 == static_cast<uint32_t>(30 * side)) RunTaskOp(ops.incomeStep, side);
  UpdateSideAlerts(block, side);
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
    // An army without a set-up entry has no state to give up with, so a null entry leads straight
    // to the waiting test below.
    SideSetupEntry* entry = army < kArmiesWithSetupEntry ? &block->sideSetup[army] : nullptr;
    if (entry != nullptr && (entry->state == 1 || entry->state == 2)) {
      if (entry->state == 1 && side == 1) SetGameModeMarkBit(kSideOneGaveUpMark);
      armyRecord.flags &= ~kArmyFlagWithdrawn;
      armyRecord.orderWords[0] = armyRecord.orderWords[1] = 0;
      entry->deadline = -1;
      entry->penalty = 0;
      armyRecord.flagsB &= ~kArmyFixedGrade;
      RunTaskOp(GetBattleTaskOps().resetArmyRecord, army);
      entry->state = 0;
      continue;
    }
    if (armyRecord.orderWords[0] != 0 && count < kMostRemembered) remembered[count++] = army;
  }
  if (count == 0) return kBattleNoArmy;
  // Waiting armies speed up the counter: with a limit of 20, a counter of 15 and 2 armies waiting,
  // 15 + 2 + 3 reaches 20 and one is drawn. With none waiting it keeps its value. The 64-bit sum
  // cannot overflow before the limit is applied.
  const int64_t advanced = static_cast<int64_t>(record.redeployCounter) + count + kRedeployStep;
  record.redeployCounter = static_cast<int32_t>(std::min<int64_t>(advanced, record.redeployLimit));
  if (record.redeployCounter < record.redeployLimit) return kBattleNoArmy;
  // One draw even for a single army: the order of the shared generator's
  // steps is part of the rule.
  const int32_t drawn = remembered[NextRandom() % static_cast<uint32_t>(count)];
  // A failed redeployment leaves the counter at the limit, so the next call with an army waiting
  // draws again at once. The drawn army is returned either way, so the result alone does not tell
  // that it came back.
  if (RedeployArmy(block, drawn)) record.redeployCounter = 0;
  return drawn;
}

bool RedeployArmy(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || army < 0 || army >= kBattleOrderEntries) return false;
  BattleArmyRecord& record = block->armies[army];
  // Copied before the disbanding, so the deployment gets this side whatever disbanding does to the
  // record.
  const int32_t side = record.side;
  if (side < 0 || side >= kBattleDataSides) return false;
  const BattleOrderEntry& entry = block->sideOrder.orders[army];
  // Tested before the army is touched, so a shortage leaves it as it was; groups its own
  // disbanding might free are not counted.
  if (block->freeGroups.count < std::min(CountTemplateGroups(entry), kMostOrderSlots)) return false;
  if ((record.flags & kArmyFlagDisbanded) == 0) DisbandArmy(block, army, true);
  // No point of its own: the army comes back at its order entry's place
  // (a kind-1 entry takes its levels from the side inside the deployment)
  // until its area's start point places it.
  if (!DeployArmyAt(army, side, entry, 1, nullptr)) return false;
  record.flags |= kArmyFlagRedeployed;
  record.flagsB |= kArmyRedeployedLists;
  RunTaskOp(GetBattleTaskOps().placeAtStart, army);
  return true;
}

void UpdateSideAlerts(BattleDataBlock* block, int32_t side) {
  constexpr int32_t kMostGathered = 256;
  if (block == nullptr || side < 0 || side >= kBattleDataSides) return;
  const int32_t kind = GetBattleSetupKind();
  if (kind == 11 || kind == 12) return;
  const BattleTaskOps& ops = GetBattleTaskOps();
  if (side == 0 && TaskOpHolds(ops.leadingSlotFilled)) return;
  BattleSideRecord& record = block->sides[side];
  int32_t gathered[kMostGathered];
  int32_t count = 0;
  bool engaged = false;
  for (int32_t n = 0; n < record.regularArmies.Size() && count < kMostGathered; ++n) {
    const int32_t army = record.regularArmies.entries[n];
    if (army < 0 || army >= kBattleArmies) continue;
    const BattleArmyRecord& a = block->armies[army];
    if (a.side < 0 || a.side >= kBattleNoSide || (a.flags & kArmyFlagOut) != 0) continue;
    if (!TaskOpHolds(ops.mayAct, army)) continue;
    const int32_t state = RuntimeState(army);
    // The position must lie within both the stored count and the list's capacity; without a valid
    // group there is no route node, and the army is not sent to retreat.
    const int32_t group = a.groupPosition >= 0 && a.groupPosition < std::min(a.groupCount, kArmyGroupListCapacity)
                              ? a.groupList[a.groupPosition]
                              : kBattleNoGroup;
    const int32_t node = group >= 0 && group < kBattleGroups ? block->groups[group].node : kBattleNoRouteNode;
    if (state == 3 && node >= 0 && node < kBattleRouteNodes) {
      const int32_t control = block->routeNodes[node].control;
      // The sign is turned for side 1, so side 0 retreats at a control of 85 or more and side 1 at
      // -85 or less.
      if ((side == 1 ? -control : control) >= kRetreatFront) {
        RunTaskOp(ops.retreatOrder, army);
        continue;
      }
    }
    engaged = engaged || state == 1 || state == 2;
    gathered[count++] = army;
  }
  // One gathered army in state 1 or 2 holds back the timed orders of the whole side; retreats
  // already sent stand.
  if (engaged) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t army = gathered[i];
    const BattleArmyRecord& a = block->armies[army];
    // Flags and state are tested afresh, as the first pass may have run task operations after an
    // army was gathered.
    if ((a.flags & (kArmyFlagOut | kArmyFlagHeld | kArmyFlagNoAlertOrder)) != 0) continue;
    if ((a.flagsB & kArmyExcluded) != 0 || TaskOpHolds(ops.inFiveSlots, army)) continue;
    const int32_t order = TaskOpValueOr<int32_t>(0, ops.runtimeOrder, army);
    if (RuntimeState(army) != 3 || KeepsOrder(order)) continue;
    RunTaskOp(ops.timedOrder, army, kAlertOrderKind, kAlertOrderTicks);
  }
}
