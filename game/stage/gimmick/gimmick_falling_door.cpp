/*
 * Poses a single door leaf along a vertical cosine path and runs its movement effect. The gate
 * base supplies the pose ratio, where 0 is open and 1 is closed, and PoseLeaf turns it into a
 * position.
 */
#include "game/stage/gimmick/gimmick_falling_door.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_parts.h"

using hxgl::S_VECTOR4;

CGimmickFallingDoor::~CGimmickFallingDoor() { door = secondPart = nullptr; }

void CGimmickFallingDoor::Attach(StageObjectRecord* newOwner) {
  CGimmickGateBasic::Attach(newOwner);
  door = GetGimmickPart(this, 0);
  secondPart = GetGimmickPart(this, 1);
  if (kind == kKindSinking && door != nullptr) {
    // The effect placement is read through the door's world matrix, so the door has to stand
    // closed first; the call after this block opens it again.
    SetPoseRatio(1.0f, 1.0f);
    const StagePartEffectDefinition* effects = door->effectDefinition;
    StagePartEffectPlacement placement;
    if (effects != nullptr && effects->placements != nullptr && effects->effectSlotCount > 0) {
      placement = effects->placements[0];
    }
    TransformEntryLocalPose(door, placement.position, placement.angles, &effectPosition, &effectAngles);
  }
  SetPoseRatio(0.0f, 0.0f);
}

void CGimmickFallingDoor::Reset() {
  CGimmickGateBasic::Reset();
  door = secondPart = nullptr;
  effectPosition = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  effectAngles = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CGimmickFallingDoor::PoseLeaf(int32_t, float x, S_VECTOR4* position, S_VECTOR4* rotation) const {
  const float travel = kind == kKindSinking ? kTravel : -kTravel;
  S_VECTOR4 local = PartDataPosition(door);
  // With travel 1000, x = 0 gives y - 1000, x = 0.5 gives y - 500 and x = 1 gives y itself. The
  // cosine makes the door start and stop gently. A rising door has travel -1000 and so opens at y
  // + 1000.
  local.y = local.y - travel + (1.0f - std::cos(hxgl::kPi * x)) * travel * 0.5f;
  *position = GatePoint(local);
  *rotation = door->rotation;
}

void CGimmickFallingDoor::StartMoveEffects() {
  if (kind == kKindSinking) {
    StartPartEffect(door, 0, false, &effectPosition, &effectAngles);
  } else {
    StartPartEffect(door, 0);
  }
}

void CGimmickFallingDoor::StopMoveEffects() { StopPartEffect(door, 0); }
