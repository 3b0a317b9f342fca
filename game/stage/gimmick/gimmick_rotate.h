#pragma once
// CGimmickRotate: a rotor (part 0) that turns about its own Y axis at 240
// degrees a second while running (state 0) and stands still in state 1.
// The effects of all its parts run while it turns and a camera sees it.
//
// SetState stores any state (again too) and suspends the effects, so they
// restart once seen. Request 0 stops (state 1), request 1 runs (state 0);
// the save record is the state.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickRotate : public CGimmickBasic {
 public:
  enum : int32_t { kStateRunning = 0, kStateStill = 1 };
  static constexpr float kSpeed = 4.1887903f;  // radians a second

  CGimmickRotate() = default;
  ~CGimmickRotate() override;

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  // Stops the effects of every part, then the base reset.
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  StageObjectPart* rotor = nullptr;
  hxgl::S_VECTOR4 rotorRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  float angle = 0.0f;  // radians, in (-pi, pi]
  GimmickEffectGate effects;
};
