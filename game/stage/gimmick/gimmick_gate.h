#pragma once
// CGimmickGate: the two-leaf castle gate. Kind 0 swings its leaves (parts 0
// and 1) a quarter turn about their own Y axes, in opposite senses; kind 1
// slides them 500 units apart along the gate's x axis. A third part, when
// the owner has one, is kept but not moved.

#include "game/stage/gimmick/gimmick_gate_basic.h"

class CGimmickGate : public CGimmickGateBasic {
 public:
  static constexpr GimmickKind kKindSwinging = 0;
  static constexpr GimmickKind kKindSliding = 1;
  // How far a sliding leaf moves between closed and open.
  static constexpr float kSlideDistance = 500.0f;

  CGimmickGate() = default;
  ~CGimmickGate() override;

  // The gate attach, the leaves and their rest rotations, posed open.
  void Attach(StageObjectRecord* owner) override;
  void Reset() override;
  // Kind 0: slots 0 and 1 of both leaves; kind 1: slot 0.
  void StartMoveEffects() override;
  void StopMoveEffects() override;
  // Kind 0: slot 2 of both leaves; kind 1: nothing.
  void PlayEndEffects() override;

  StageObjectPart* leaves[2] = {nullptr, nullptr};
  hxgl::S_VECTOR4 restRotations[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  StageObjectPart* extraPart = nullptr;

 protected:
  int32_t LeafCount() const override { return 2; }
  StageObjectPart* Leaf(int32_t i) const override { return leaves[i]; }
  void PoseLeaf(int32_t i, float x, hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) const override;
  bool SwitchesLeafCollision() const override { return kind != kKindSliding; }
};
