#include "game/event/demo/demo_entry_host.h"

#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_root.h"

int32_t IDemoEntryHost::TakeDemoActorIndex() { return TakePool2ActorIndex(); }

int32_t IDemoEntryHost::TakeObjectCode() { return TakeObjectActorIndex(); }

void IDemoEntryHost::PlaceActor(int32_t index, const hxgl::S_VECTOR4& position, float facing) {
  SetActorDirection(GetActorManager(), index, facing, &position);
}

void IDemoEntryHost::ResetStageGimmick(int32_t index) {
  CGimmickBasic* gimmick = GetStageGimmick(GetCurStageSetSlot7(), index);
  if (gimmick != nullptr && gimmick->ApplyRequest(0)) gimmick->ApplyRequest(4);
}

void IDemoEntryHost::ResetStageHeightObjects(int32_t id) { ApplyLinkedRequest(GetCurStageSetSlot7(), id, true); }

void IDemoEntryHost::SetStageGimmickAngle(int32_t n, float angle) {
  SetStageGatePosition(GetCurStageSetSlot7(), n, angle);
}

float IDemoEntryHost::GroundHeightAt(const hxgl::S_VECTOR4& point) {
  return GetGroundHeightAt(&point, nullptr, nullptr);
}
