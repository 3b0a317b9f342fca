#pragma once
// CGimmickFallingDoor: a door that opens by moving straight up or down
// (part 0; a second part, when present, is kept but not moved). Kind 2
// sinks 1,000 units into the ground to open, kind 3 (a portcullis) rises
// 1,000 units. The door keeps its collision and moves it with the door.
// Kind 2's dust plays where the door's first effect slot sits while the
// door is closed, so it stays at the threshold while the door sinks.

#include "game/stage/gimmick/gimmick_gate_basic.h"

class CGimmickFallingDoor : public CGimmickGateBasic {
 public:
  static constexpr GimmickKind kKindSinking = 2;
  static constexpr GimmickKind kKindRising = 3;
  static constexpr float kTravel = 1000.0f;

  CGimmickFallingDoor() = default;
  ~CGimmickFallingDoor() override;

  // The gate attach, the door and second part; kind 2 takes its effect
  // placement at the closed pose; posed open.
  void Attach(StageObjectRecord* owner) override;
  void Reset() override;
  // Slot 0 of the door (kind 2 at the stored placement).
  void StartMoveEffects() override;
  void StopMoveEffects() override;

  StageObjectPart* door = nullptr;
  StageObjectPart* secondPart = nullptr;
  hxgl::S_VECTOR4 effectPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 effectAngles{0.0f, 0.0f, 0.0f, 0.0f};

 protected:
  int32_t LeafCount() const override { return 1; }
  StageObjectPart* Leaf(int32_t) const override { return door; }
  void PoseLeaf(int32_t i, float x, hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) const override;
};
