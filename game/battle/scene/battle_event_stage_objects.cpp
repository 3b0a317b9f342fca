/*
 * Binds the event script's six stage object services to the gimmick functions. The current stage
 * set is looked up inside each call and not at installation, so the installed entries keep no
 * stage pointer and act on whichever set is current when the script calls.
 */
#include "game/battle/scene/battle_event_stage_objects.h"

#include "game/battle/event/battle_event_services.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_root.h"

namespace {

int32_t StageGimmickState(int32_t n) {
  const CGimmickBasic* gimmick = GetStageGimmick(GetCurStageSetSlot7(), n);
  return gimmick != nullptr ? gimmick->state : kGimmickStateNone;
}

void CallStageGimmick(int32_t n, int32_t value) {
  // An empty slot drops the request and returns nothing, so a script that must know first has to
  // ask StageGimmickState.
  if (CGimmickBasic* gimmick = GetStageGimmick(GetCurStageSetSlot7(), n)) gimmick->ApplyRequest(value);
}

}  // namespace

void InstallStageObjectEventServices(BattleEventServices& services) {
  services.testStageObject = [](int32_t row) { return IsLinkedRequestReached(GetCurStageSetSlot7(), row); };
  services.triggerStageObject = [](int32_t row) { ApplyParamWordRequest(GetCurStageSetSlot7(), row); };
  services.stageObjectValue = [](int32_t row, float value) {
    SetLinkedGimmickDurability(GetCurStageSetSlot7(), row, value);
  };
  services.stageObjectState = [](int32_t row, int32_t value) {
    SetLinkedGroupBattleWord(GetCurStageSetSlot7(), row, value);
  };
  services.stageGimmickState = &StageGimmickState;
  services.callStageGimmick = &CallStageGimmick;
}
