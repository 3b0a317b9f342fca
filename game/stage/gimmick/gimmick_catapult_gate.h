#pragma once
// CGimmickCatapultGate: the castle gate that catapult fire batters down.
// Two leaves (parts 0 and 1) and a wall that crumbles: part 2 is lost at
// damage stage 1, part 3 at stage 2; when the gate breaks the leaves go
// and the ruin (part 4) flies apart, and the smoke and fire of the ruin
// (the effects of part 5) run while a camera can see the destroyed gate.
// Part 6, when present, is kept but not moved.

#include "game/stage/gimmick/gimmick_break_gate_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickCatapultGate : public CGimmickBreakGateBasic {
 public:
  CGimmickCatapultGate() = default;
  ~CGimmickCatapultGate() override = default;

  // The break-gate attach (rest rotations of parts 0 and 1), then as
  // Activate without its state.
  void Attach(StageObjectRecord* owner) override;
  // Repaired, intact, leaves and smoke part shown with collision, smoke
  // stopped and suspended, posed open.
  void Activate() override;
  // The break-gate step; destroyed, the smoke of part 5 follows the
  // cameras.
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  void SetDamageLook(int32_t level, bool restoring) override;

  GimmickEffectGate effects;

 protected:
  int32_t LeafPart(int32_t leaf) const override { return leaf; }
  int32_t BreakingParts(const int32_t** out) const override;
  // Slots 0 and 1 of the leaves; arrival slot 2, owned by the leaf.
  void StartMoveEffects() override;
  void StopMoveEffects() override;
  void PlayEndEffects() override;

 private:
  void Intact();
};
