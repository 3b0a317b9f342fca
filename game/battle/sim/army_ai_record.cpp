/*
 * Gives an army's AI record its starting values, either whole or for the policy level alone. The
 * whole reset clears the record first and then sets the fields whose empty value is not zero, so
 * order, state and flags stay 0.
 */
#include "game/battle/sim/army_ai_record.h"

#include "game/battle/sim/sim_constants.h"

void ResetArmyAiRecord(ArmyAiRecord* record, int32_t index) {
  if (record == nullptr) return;
  *record = ArmyAiRecord{};
  record->position = kSimOrigin;
  record->policyGoal = record->position;
  record->orderGoal = record->position;
  record->stateGoal = record->position;
  record->moveGoal = record->position;
  record->sixthPoint = kSimOrigin;
  record->heading = 0.0f;
  record->moveGoalHeading = record->heading;
  record->army = index;
  record->policyTargetArmy = kBattleNoArmy;
  record->orderTargetArmy = kBattleNoArmy;
  record->stateTargetArmy = kBattleNoArmy;
  record->policy = kArmyAiNoPolicy;
  // Spreads the armies' handler steps over the period by index: army 13 starts at 1, while armies
  // 0 and 12 both start at 0.
  record->stepCountdown = index % kArmyAiStepPeriod;
  record->phaseCounter = index % kArmyAiPhasePeriod;
  record->policyTargetBase = static_cast<uint8_t>(kBattleNoBase);
  record->orderTargetBase = static_cast<uint8_t>(kBattleNoBase);
  record->stateTargetBase = static_cast<uint8_t>(kBattleNoBase);
  record->node = kSimNoNode;
  record->policyGoalNode = kSimNoNode;
  record->orderGoalNode = kSimNoNode;
  record->stateGoalNode = kSimNoNode;
  record->policyBattleObject = kArmyAiNoBattleObject;
  record->orderBattleObject = kArmyAiNoBattleObject;
  record->stateBattleObject = kArmyAiNoBattleObject;
  record->moveGoalNode = kSimNoNode;
  // Starts at the counter's ceiling, so a fresh record does not read as just out of combat.
  record->stepsSinceCombat = 255;
  record->byte100 = 100;
  record->retreatSlot = kArmyAiNoRetreatSlot;
  record->itemSlot = -1;
}

void InitAiRecordTargets(ArmyAiRecord* record, int32_t policy, int32_t targetArmy) {
  if (record == nullptr) return;
  record->policy = policy;
  record->policyTargetArmy = targetArmy;
  record->policyTargetBase = static_cast<uint8_t>(kBattleNoBase);
  record->policyGoalNode = kSimNoNode;
  record->policyGoal = kSimOrigin;
  // Clears this one bit and keeps the other flags.
  record->flags &= ~kArmyAiRetreatFromTable;
}
