/*
 * Puts a unit's working record back to its starting values and decides whether a record may still
 * take part in the battle. The reset leaves the flags at zero, so a freshly reset record is
 * inactive, and the usability test answers true for it without looking at its group or army.
 */
#include "game/battle/sim/unit_runtime_record.h"

#include "engine/core/math/math_constants.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/sim_constants.h"

void ResetUnitRuntimeRecord(UnitRuntimeRecord* record, int32_t index) {
  if (record == nullptr) return;
  // Taken before the whole-record assignment, which would otherwise drop the link to the owned
  // elements.
  const SimList list = record->list;
  *record = UnitRuntimeRecord{};
  // The list keeps owned elements for the block's destruction to give
  // back; only its count starts again.
  record->list = list;
  record->list.count = 0;
  record->position = kSimOrigin;
  record->points[0] = kSimOrigin;
  record->points[1] = kSimOrigin;
  record->unit = index;
  // Zero is a real kind, unit and mount index, so the none values have to follow the zeroing.
  record->pendingKind = kUnitNoBehaviourKind;
  record->kindParameter = -1;
  record->escortedUnit = kBattleNoUnit;
  record->rivalUnit = kBattleNoUnit;
  record->nearestPlayerUnit = kBattleNoUnit;
  record->challengedUnit = kBattleNoUnit;
  record->turnLimit = hxgl::kTwoPi;
  record->settledTurnLimit = hxgl::kTwoPi;
  record->node = kSimNoNode;
  record->destinationArea = kSimNoNode;
  record->kindByte = kUnitNoKindByte;
  record->mount = kUnitNoMount;
  record->lastPosition = kSimOrigin;
  record->carryPoint = kSimOrigin;
  record->armyLock = static_cast<uint8_t>(kBattleNoArmy);
  record->targetPoint = kUnitNoTargetPoint;
  record->gimmickIndex = -1;
  record->timedEntryIndex = -1;
  record->goalGroup = static_cast<uint16_t>(kBattleNoGroup);
  record->targetUnit = kBattleNoUnit;
}

bool IsUnitUsable(const UnitRuntimeRecord* record) {
  if (record == nullptr) return false;
  if ((record->flags & kUnitRuntimeActive) == 0) return true;
  const BattleUnitRecord* unit = GetUnitRecord(record->unit);
  // A missing unit record ends as a null group and is refused below.
  const BattleGroupRecord* group = unit != nullptr ? GetGroupRecord(unit->group) : nullptr;
  if (group == nullptr || (group->flags & (kGroupOut | kGroupEmpty)) != 0) return false;
  const BattleArmyRecord* army = GetArmyRecord(group->army);
  return army != nullptr && IsArmyOnField(*army);
}
