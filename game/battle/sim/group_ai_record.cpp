#include "game/battle/sim/group_ai_record.h"

namespace {

constexpr hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr uint8_t kNoNode = 128;

}  // namespace

void InitGroupAiRecord(GroupAiRecord* record, int32_t index) {
  if (record == nullptr) return;
  *record = GroupAiRecord{};
  record->position = kOrigin;
  record->moveTarget = record->position;
  record->stepPoint = record->position;
  record->formationGoal = record->position;
  record->goalPoint = record->position;
  record->sixthPoint = kOrigin;
  record->goalHeading = record->heading;
  record->group = index;
  record->surface = kGroupAiNoSurface;
  record->targetBattleObject = kGroupAiNoBattleObject;
  record->stepCountdown = index % kGroupAiStepPeriod;
  record->node = kNoNode;
  record->moveTargetNode = kNoNode;
  record->stepNode = kNoNode;
  record->formationNode = kNoNode;
  record->goalNode = record->node;
}
