#include "game/battle/sim/army_ai_record.h"

namespace {

constexpr hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int32_t kNoArmy = 250;
constexpr uint8_t kNoBase = 20;
constexpr uint8_t kNoNode = 128;

}  // namespace

void ResetArmyAiRecord(ArmyAiRecord* record, int32_t index) {
  if (record == nullptr) return;
  *record = ArmyAiRecord{};
  record->position = kOrigin;
  record->policyGoal = record->position;
  record->orderGoal = record->position;
  record->stateGoal = record->position;
  record->moveGoal = record->position;
  record->sixthPoint = kOrigin;
  record->heading = 0.0f;
  record->moveGoalHeading = record->heading;
  record->army = index;
  record->policyTargetArmy = kNoArmy;
  record->orderTargetArmy = kNoArmy;
  record->stateTargetArmy = kNoArmy;
  record->policy = kArmyAiNoPolicy;
  record->stepCountdown = index % kArmyAiStepPeriod;
  record->phaseCounter = index % kArmyAiPhasePeriod;
  record->policyTargetBase = kNoBase;
  record->orderTargetBase = kNoBase;
  record->stateTargetBase = kNoBase;
  record->node = kNoNode;
  record->policyGoalNode = kNoNode;
  record->orderGoalNode = kNoNode;
  record->stateGoalNode = kNoNode;
  record->policyBattleObject = kArmyAiNoBattleObject;
  record->orderBattleObject = kArmyAiNoBattleObject;
  record->stateBattleObject = kArmyAiNoBattleObject;
  record->moveGoalNode = kNoNode;
  record->stepsSinceCombat = 255;
  record->byte100 = 100;
  record->retreatSlot = kArmyAiNoRetreatSlot;
  record->itemSlot = -1;
}
