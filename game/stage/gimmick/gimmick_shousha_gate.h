#pragma once
// CGimmickShoushaGate: the castle gate that battering rams batter down.
// Each leaf has one part per damage stage: the first leaf parts 0, 1, 2,
// the second parts 3, 4, 5 (stage s shows parts s and s + 3); part 6, when
// present, is kept but not moved. A lower stage plays its breaking effect
// on the parts it replaces; when the gate breaks, the broken leaves fly
// apart as debris with an impact shake each. A destroyed gate opens or
// closes again once its durability is back at 1 or more.

#include "game/stage/gimmick/gimmick_break_gate_basic.h"

class CGimmickShoushaGate : public CGimmickBreakGateBasic {
 public:
  CGimmickShoushaGate() = default;
  ~CGimmickShoushaGate() override = default;

  // The break-gate attach (rest rotations of parts 0 and 3); the other
  // stages' parts hidden without collision; posed open.
  void Attach(StageObjectRecord* owner) override;
  // Repaired, the intact leaves shown with collision, the others hidden,
  // stage 0, open.
  void Activate() override;
  bool SetState(int32_t state) override;
  void SetDamageLook(int32_t level, bool restoring) override;

 protected:
  int32_t LeafPart(int32_t leaf) const override { return damageStage + 3 * leaf; }
  int32_t BreakingParts(const int32_t** out) const override;
  // Slots 0 and 2 of the current leaves; arrival slot 3.
  void StartMoveEffects() override;
  void StopMoveEffects() override;
  void PlayEndEffects() override;
};
