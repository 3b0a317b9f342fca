/*
 * Small stateless helpers that place moving parts. Turning and moving both write the part's own
 * field and then rebuild its matrix, so callers need no refresh of their own.
 */
#include "game/stage/gimmick/gimmick_mechanism.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

using hxgl::S_VECTOR4;

int32_t FoldTwoPositionState(int32_t state) {
  // A pull saved halfway is restored as finished, and a return as already at rest.
  if (state == 1) return 2;
  if (state == 3) return 0;
  return state;
}

float WrapMechanismAngle(float angle) {
  // Loops rather than a single step so that a long frame cannot leave the
  // angle outside the range.
  while (angle > hxgl::kPi) angle -= hxgl::kTwoPi;
  while (angle <= -hxgl::kPi) angle += hxgl::kTwoPi;
  // For example, 3.5 becomes about -2.78, and exactly minus pi becomes pi.
  return angle;
}

void TurnMechanismPart(StageObjectPart* part, const S_VECTOR4& rest, MechanismAxis axis, float angle) {
  if (part == nullptr) return;
  switch (axis) {
    case MechanismAxis::kX:
      // The turn starts from the rest rotation, not the current one, so the angle is absolute and
      // repeated calls do not add up.
      part->rotation = TurnAboutLocalX(rest, angle);
      break;
    case MechanismAxis::kY:
      part->rotation = TurnAboutLocalY(rest, angle);
      break;
    case MechanismAxis::kZ:
      part->rotation = TurnAboutLocalZ(rest, angle);
      break;
  }
  RebuildEntryMatrix(part, true);
}

void MoveMechanismPart(StageObjectPart* part, const S_VECTOR4& position) {
  if (part == nullptr) return;
  part->position = position;
  RebuildEntryMatrix(part, true);
}

S_VECTOR4 MechanismPartPoint(const StageObjectRecord* owner, const StageObjectPart* part, float rise) {
  S_VECTOR4 local = PartDataPosition(part);
  local.y += rise;
  // With w at 1 the owner's translation applies to the point. Without an owner the result stays in
  // the object's own frame.
  local.w = 1.0f;
  if (owner == nullptr) return local;
  S_VECTOR4 out;
  hxgl::TransformPoint(&owner->worldMatrix, &local, &out);
  out.w = 1.0f;
  return out;
}

void PutPartInGimmickGroup(StageObjectPart* part) {
  if (part != nullptr) part->collisionGroup = kGimmickCollisionGroup;
}
