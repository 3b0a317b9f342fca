/*
 * Puts a mount record into its unused state. The none values follow the clear because a zero would
 * name a real unit and army.
 */
#include "game/battle/sim/mount_record.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/sim/sim_constants.h"

void InitMountRecord(int32_t index, MountRecord* record) {
  if (record == nullptr) return;
  *record = MountRecord{};
  record->mount = index;
  record->ownerUnit = kBattleNoUnit;
  record->ownerArmy = kBattleNoArmy;
  record->mountType = kMountNoType;
  record->turnTarget = hxgl::kTwoPi;
  record->settledTurnTarget = hxgl::kTwoPi;
  record->position.w = 1.0f;
  record->lastPosition.w = 1.0f;
  record->targetPoint.w = 1.0f;
  // Mount 7 starts at 7 % 6 = 1, mount 8 at 2.
  record->decisionCountdown = index % kMountDecisionPeriod;
}
