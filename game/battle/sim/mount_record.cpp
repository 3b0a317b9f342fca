#include "game/battle/sim/mount_record.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"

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
  record->decisionCountdown = index % kMountDecisionPeriod;
}

bool SetUpMountRecord(BattleSimBlock* block, int32_t actor, UnitRuntimeRecord* unit, int32_t mountType) {
  const int32_t index = actor - kBattleUnits;
  if (block == nullptr || unit == nullptr || index < 0 || index >= kSimMounts) return false;
  MountRecord* record = &block->mounts[index];
  InitMountRecord(index, record);
  record->mountType = mountType >= 0 && mountType < kMountNoType ? mountType : kMountNoType;
  record->ownerUnit = unit->unit;
  unit->mount = static_cast<uint8_t>(index);
  return true;
}
