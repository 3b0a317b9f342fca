/*
 * Works out where the two leaves of a gate stand at a given closure ratio and which of their
 * effects play. Attach fetches the leaves and keeps their rest rotations. The base class's
 * SetPoseRatio then calls PoseLeaf for them, and its SetState calls the effect methods.
 */
#include "game/stage/gimmick/gimmick_gate.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_parts.h"

using hxgl::S_VECTOR4;

CGimmickGate::~CGimmickGate() {
  leaves[0] = leaves[1] = extraPart = nullptr;
}

void CGimmickGate::Attach(StageObjectRecord* newOwner) {
  CGimmickGateBasic::Attach(newOwner);
  for (int32_t i = 0; i < 2; ++i) {
    leaves[i] = GetGimmickPart(this, i);
    if (leaves[i] != nullptr) restRotations[i] = leaves[i]->rotation;
  }
  extraPart = newOwner != nullptr && newOwner->entryCount > 2 ? GetGimmickPart(this, 2) : nullptr;
  // Must come last: posing overwrites the leaves' rotation, so the rest rotations have to be read
  // before it.
  SetPoseRatio(0.0f, 0.0f);
}

void CGimmickGate::Reset() {
  CGimmickGateBasic::Reset();
  leaves[0] = leaves[1] = extraPart = nullptr;
  restRotations[0] = restRotations[1] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

void CGimmickGate::PoseLeaf(int32_t i, float x, S_VECTOR4* position, S_VECTOR4* rotation) const {
  const StageObjectPart* leaf = leaves[i];
  if (kind == kKindSliding) {
    // Eased both ways: (1 - cos(pi x)) / 2 runs 0..1 with zero speed at
    // the ends.
    const float travel = (1.0f - std::cos(hxgl::kPi * x)) * kSlideDistance * 0.5f;
    S_VECTOR4 local = PartDataPosition(leaf);
    // The leaves shift to opposite sides. At x = 0 travel is 0 and the shift is 500, at 0.5 it is
    // 250, and at 1 travel is 500, which puts the leaf back at its stage data position.
    local.x = i == 0 ? local.x - kSlideDistance + travel : local.x + kSlideDistance - travel;
    *position = GatePoint(local);
    *rotation = restRotations[i];
    return;
  }
  *position = leaf->position;
  const float angle = GateSwingAngle(x);
  *rotation = TurnAboutLocalY(restRotations[i], i == 0 ? angle : -angle);
}

void CGimmickGate::StartMoveEffects() {
  for (StageObjectPart* leaf : leaves) {
    StartPartEffect(leaf, 0);
    if (kind != kKindSliding) StartPartEffect(leaf, 1);
  }
}

void CGimmickGate::StopMoveEffects() {
  for (StageObjectPart* leaf : leaves) {
    StopPartEffect(leaf, 0);
    if (kind != kKindSliding) StopPartEffect(leaf, 1);
  }
}

void CGimmickGate::PlayEndEffects() {
  if (kind == kKindSliding) return;
  for (StageObjectPart* leaf : leaves) StartPartEffect(leaf, 2);
}
