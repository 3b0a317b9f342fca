/*
 * Moves an actor straight from its input, with no node decisions. AdvanceTime stores the frame
 * step that the position stages scale by, so it has to run before them. Stage A turns the actor
 * and stage C then walks along the resulting yaw, so swapping the two would walk along the
 * previous heading. Without an input direction the walk is skipped, while the timed turns and the
 * face-point step still run.
 */
#include "game/actor/action/act_module_action_mot_node_only_move.h"

#include "engine/core/math/vector_rotation.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/light_action_steps.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeOnlyMove::~CActModuleActionMotNodeOnlyMove() = default;

void CActModuleActionMotNodeOnlyMove::AdvanceTime(float ticks) {
  previousStep = frameStep;
  frameStep = ticks;
}

bool CActModuleActionMotNodeOnlyMove::BeginStep() {
  ServeLightRequestWord(this);
  return false;
}

void CActModuleActionMotNodeOnlyMove::AfterTime() { RegisterLightActor(this); }

void CActModuleActionMotNodeOnlyMove::AdvanceMotion(CActModuleMotionBase*) { AdvanceLightTotalTime(this); }

void CActModuleActionMotNodeOnlyMove::PositionStageA(CActModulePositionBase*) {
  TurnTowardInput(this);
  ApplyTimedTurns(position, frameStep, false);
}

void CActModuleActionMotNodeOnlyMove::PositionStageC(CActModulePositionBase*) {
  if (position == nullptr) return;
  if (input != nullptr && status != nullptr && input->HasDirection()) {
    const CActModulePositionBase* active = motnode::FacingModule(this);
    const float speed = status->GetRateC() * status->GetMoveSpeed();
    // Distance is step times rate times speed: a step of 2, a rate of 1.5 and a speed of 0.1 give
    // 0.3 along local z. The yaw comes from the facing module, but the result moves this actor's
    // own position.
    const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, frameStep * speed, 0.0f};
    hxgl::S_VECTOR4 move{};
    RotateVectorAboutY(&move, &ahead, active->Rotation.y);
    position->Position.x += move.x;
    position->Position.y += move.y;
    position->Position.z += move.z;
  }
  // Independent of the walk, so both can move the actor in one frame.
  hxgl::S_VECTOR4 step{};
  if (StepTowardPoint(position, frameStep, &step)) {
    position->Position.x += step.x;
    position->Position.y += step.y;
    position->Position.z += step.z;
  }
}

void CActModuleActionMotNodeOnlyMove::ApplyMotionToPosition(CActModulePositionBase*, int32_t) {
  CarryOnStageGimmick(this, false);
}

void CActModuleActionMotNodeOnlyMove::UpdateCollision(CActModuleCollisionBase* collision) {
  if (collision != nullptr) collision->SetPushPriority(1);
}

bool CActModuleActionMotNodeOnlyMove::TestActionState(int32_t code) {
  if (code != 5 && code != 6) return false;
  // A missing input counts as no direction: code 5 then holds and code 6 fails.
  const bool control = input != nullptr && input->HasDirection();
  return code == 6 ? control : !control;
}

// Nothing turns the motion list's entries into node tables yet (the full
// motion-node action waits on the same reader), so the tables stay as they
// are and this action only restarts on them.
void CActModuleActionMotNodeOnlyMove::LoadNodeTables() { Start(); }
