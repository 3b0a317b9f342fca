/*
 * Poses a door of two folding pairs, where each inner leaf turns in place and carries the outer
 * leaf at a hinge point. Attach works out the hinges from the unposed leaves; PoseLeaf then
 * derives each leaf's pose from the opening ratio, and the base gate does the moving.
 */
#include "game/stage/gimmick/gimmick_closet_door.h"

#include "game/stage/gimmick/gimmick_parts.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

CGimmickClosetDoor::~CGimmickClosetDoor() {
  for (StageObjectPart*& leaf : leaves) leaf = nullptr;
  extraPart = nullptr;
}

void CGimmickClosetDoor::Attach(StageObjectRecord* newOwner) {
  CGimmickGateBasic::Attach(newOwner);
  for (int32_t i = 0; i < 4; ++i) {
    leaves[i] = GetGimmickPart(this, i);
    if (leaves[i] != nullptr) restRotations[i] = leaves[i]->rotation;
  }
  // Outer leaf 2k hangs on inner leaf 2k + 1.
  for (int32_t k = 0; k < 2; ++k) {
    const StageObjectPart* outer = leaves[2 * k];
    const StageObjectPart* inner = leaves[2 * k + 1];
    if (outer == nullptr || inner == nullptr) continue;
    S_MATRIX44 innerMatrix;
    // The hinge is the outer leaf's position seen from the inner leaf at rest, so this must run
    // before SetPoseRatio moves either leaf.
    hxgl::MatrixFromQuatTrans(&innerMatrix, &inner->rotation, &inner->position);
    S_MATRIX44 inverse;
    hxgl::MatrixInverseOrthonormal(&inverse, &innerMatrix);
    const S_VECTOR4 point{outer->position.x, outer->position.y, outer->position.z, 1.0f};
    hxgl::TransformPoint(&inverse, &point, &hinges[k]);
  }
  extraPart = newOwner != nullptr && newOwner->entryCount > 4 ? GetGimmickPart(this, 4) : nullptr;
  SetPoseRatio(0.0f, 0.0f);
}

void CGimmickClosetDoor::Reset() {
  CGimmickGateBasic::Reset();
  for (int32_t i = 0; i < 4; ++i) {
    leaves[i] = nullptr;
    restRotations[i] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  hinges[0] = hinges[1] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  extraPart = nullptr;
}

// Only computes the pose and leaves the part as it is. leaves[i] must not be null.
void CGimmickClosetDoor::PoseLeaf(int32_t i, float x, S_VECTOR4* position, S_VECTOR4* rotation) const {
  const float angle = GateSwingAngle(x);
  // Inner leaf 1 turns +A, inner leaf 3 -A; each outer leaf turns the
  // other way from its inner one.
  const bool firstPair = i < 2;
  const float innerAngle = firstPair ? angle : -angle;
  // Odd numbers are inner leaves, which keep their position and only turn.
  if ((i & 1) != 0) {
    *position = leaves[i]->position;
    *rotation = TurnAboutLocalY(restRotations[i], innerAngle);
    return;
  }
  // Outer leaf 2 follows inner leaf 3 through hinges[1]: the inner pose at the same ratio carries
  // the hinge point, and the leaf turns +A against the inner -A.
  const int32_t innerIndex = i + 1;
  // Without its inner leaf, an outer leaf turns where it stands.
  if (leaves[innerIndex] == nullptr) {
    *position = leaves[i]->position;
  } else {
    S_MATRIX44 innerMatrix;
    LeafMatrix(innerIndex, x, &innerMatrix);
    const S_VECTOR4 hinge = hinges[i / 2];
    hxgl::TransformPoint(&innerMatrix, &hinge, position);
  }
  *rotation = TurnAboutLocalY(restRotations[i], -innerAngle);
}

void CGimmickClosetDoor::StartMoveEffects() {
  for (StageObjectPart* leaf : leaves) {
    StartPartEffect(leaf, 0);
    StartPartEffect(leaf, 1);
  }
}

void CGimmickClosetDoor::StopMoveEffects() {
  for (StageObjectPart* leaf : leaves) {
    StopPartEffect(leaf, 0);
    StopPartEffect(leaf, 1);
  }
}

void CGimmickClosetDoor::PlayEndEffects() {
  for (StageObjectPart* leaf : leaves) StartPartEffect(leaf, 2);
}
