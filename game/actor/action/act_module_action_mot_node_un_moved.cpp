#include "game/actor/action/act_module_action_mot_node_un_moved.h"

#include <cmath>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/light_action_steps.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"

namespace {

constexpr float kUnMovedBodyHeight = 100.0f;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeUnMoved::~CActModuleActionMotNodeUnMoved() = default;

bool IsUnMovedHeightFrame(float clock, float step, int32_t index) {
  if (index < 0) return false;
  const float period = static_cast<float>(kUnMovedHeightPeriod);
  const float c = clock - period * std::floor(clock * 0.02f);
  const float k = static_cast<float>(index % kUnMovedHeightPeriod);
  return c <= k && k < c + step;
}

void CActModuleActionMotNodeUnMoved::AdvanceTime(float ticks) {
  previousStep = frameStep;
  frameStep = ticks;
}

bool CActModuleActionMotNodeUnMoved::BeginStep() {
  ServeLightRequestWord(this);
  return false;
}

void CActModuleActionMotNodeUnMoved::AfterTime() { RegisterLightActor(this); }

void CActModuleActionMotNodeUnMoved::AdvanceMotion(CActModuleMotionBase*) { AdvanceLightTotalTime(this); }

void CActModuleActionMotNodeUnMoved::PositionStageA(CActModulePositionBase*) {
  const float turn = TurnTowardInput(this);
  if (turn != 0.0f && position != nullptr) position->RotateMotionAroundPosition(turn);
}

void CActModuleActionMotNodeUnMoved::ApplyMotionToPosition(CActModulePositionBase*, int32_t) {
  CarryOnStageGimmick(this, true);
}

void CActModuleActionMotNodeUnMoved::UpdateMotion(CActModuleMotionBase* motion, int32_t mode) {
  if (mode == 1 || motion == nullptr || currentNode == nullptr) return;
  motion->Play(currentNode->motion, GetActorSystemGlobals().clock, true);
  motion->flags |= 0x1;
}

void CActModuleActionMotNodeUnMoved::AfterCollision(CActModulePositionBase*) {
  if (position == nullptr || status == nullptr) return;
  if (!IsUnMovedHeightFrame(GetActorSystemGlobals().clock, frameStep, status->index)) return;
  KeepOnGround(position, kUnMovedBodyHeight);
}

// Nothing turns the motion list's entries into node tables yet (the full
// motion-node action waits on the same reader), so the tables stay as they
// are and this action only restarts on them.
void CActModuleActionMotNodeUnMoved::LoadNodeTables() { Start(); }
