/*
 * Puts a group's AI record into its starting state, with its points at the origin and no nodes or
 * targets.
 */
#include "game/battle/sim/group_ai_record.h"

#include "game/battle/sim/sim_constants.h"

void InitGroupAiRecord(GroupAiRecord* record, int32_t index) {
  if (record == nullptr) return;
  *record = GroupAiRecord{};
  record->position = kSimOrigin;
  record->moveTarget = record->position;
  record->stepPoint = record->position;
  record->formationGoal = record->position;
  record->goalPoint = record->position;
  record->sixthPoint = kSimOrigin;
  record->goalHeading = record->heading;
  record->group = index;
  record->surface = kGroupAiNoSurface;
  record->targetBattleObject = kGroupAiNoBattleObject;
  // Staggers the groups' state steps across the period: group 35 starts at 35, group 36 at 0
  // again.
  record->stepCountdown = index % kGroupAiStepPeriod;
  record->node = kSimNoNode;
  record->moveTargetNode = kSimNoNode;
  record->stepNode = kSimNoNode;
  record->formationNode = kSimNoNode;
  record->goalNode = record->node;
}
