#pragma once
// CGimmickClosetDoor: a folding door of two bi-fold pairs. Inner leaf 1
// turns about its own Y axis and carries outer leaf 0, hung at its hinge
// point in leaf 1's frame and turning the other way; leaves 3 and 2 mirror
// them. A fifth part, when present, is kept but not moved. It takes 3 s to
// open or close, and has leaf collision only while closed or closing.

#include "game/stage/gimmick/gimmick_gate_basic.h"

class CGimmickClosetDoor : public CGimmickGateBasic {
 public:
  static constexpr float kClosetDuration = 3.0f;

  CGimmickClosetDoor() : CGimmickGateBasic(kClosetDuration) {}
  ~CGimmickClosetDoor() override;

  // The gate attach, the four leaves with their rest rotations, the two
  // hinge points (leaf 0 in leaf 1's frame, leaf 2 in leaf 3's, at the
  // stage data's pose), the fifth part; posed open.
  void Attach(StageObjectRecord* owner) override;
  void Reset() override;
  // Slots 0 and 1 of the four leaves.
  void StartMoveEffects() override;
  void StopMoveEffects() override;
  // Slot 2 of the four leaves.
  void PlayEndEffects() override;

  StageObjectPart* leaves[4] = {nullptr, nullptr, nullptr, nullptr};
  hxgl::S_VECTOR4 restRotations[4] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  hxgl::S_VECTOR4 hinges[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  StageObjectPart* extraPart = nullptr;

 protected:
  int32_t LeafCount() const override { return 4; }
  StageObjectPart* Leaf(int32_t i) const override { return leaves[i]; }
  void PoseLeaf(int32_t i, float x, hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) const override;
  bool SwitchesLeafCollision() const override { return true; }
};
