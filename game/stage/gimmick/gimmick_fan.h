#pragma once
// CGimmickFan: a fan (part 0) that turns about its own Z axis. It spins up
// over 1.5 s to three turns a second, spins while its effect (slot 0 of
// part 0) runs whenever a camera sees it, and spins down over 1.5 s back to
// its rest angle.
//
// States: 0 stopped, 1 spinning up, 2 spinning, 3 spinning down. Spinning
// down is allowed only from spinning; request 0 stops the fan at once from
// any state. Requests and the one-word save are the two-position table
// (gimmick_mechanism.h).

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickFan : public CGimmickBasic {
 public:
  enum : int32_t { kStateStopped = 0, kStateSpinningUp = 1, kStateSpinning = 2, kStateSpinningDown = 3 };
  static constexpr float kRampSeconds = 1.5f;
  static constexpr float kSpinSpeed = 18.849556f;  // radians a second, three turns

  CGimmickFan() = default;
  ~CGimmickFan() override;

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // Stores the angle wrapped into (-pi, pi] and turns the fan to it.
  void SetAngle(float angle);

  StageObjectPart* fan = nullptr;
  hxgl::S_VECTOR4 fanRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  float angle = 0.0f;            // radians, in (-pi, pi]
  float spinDownStart = 0.0f;    // the angle when spinning down began, in [0, 2 pi)
  GimmickEffectGate effects;
};
