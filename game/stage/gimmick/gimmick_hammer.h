#pragma once
// CGimmickHammer: a swinging hammer whose head (part 0) swings about its
// own Z axis from -45 to +45 degrees and back, 1.5 s each way, and strikes
// the actors it touches at most once a second (the attack of the head's
// locator 0, dealt where the actor was touched).
//
// States: 0 still (every part hidden), 1 swinging (every part shown with
// collision). Requests 0 and 1 set those states and are done in them; the
// save record is the state.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickHammer : public CGimmickBasic {
 public:
  enum : int32_t { kStateStill = 0, kStateSwinging = 1 };
  static constexpr float kHalfSwingSeconds = 1.5f;
  static constexpr float kHitCooldown = 1.0f;

  CGimmickHammer() = default;
  ~CGimmickHammer() override;

  // The base attach, the head with its rest rotation in the gimmick
  // collision group; then as Activate.
  void Attach(StageObjectRecord* owner) override;
  // Still, swing phase 1, posed at 0, cooldown 0, effects suspended.
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact) override;
  bool HasActorTouch() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // One frame of the swing (`StepHammerSwing`): the timer runs down 1.5 s
  // per half swing and the phase flips when it goes negative.
  void StepHammerSwing(float dt);
  // The head at ratio x: (1 - cos(x pi)) pi/4 - pi/4 about its Z axis.
  void PoseHead(float x);

  StageObjectPart* head = nullptr;
  hxgl::S_VECTOR4 headRestRotation{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t swingPhase = 1;  // 0 swinging back, 1 swinging out
  float hitCooldown = 0.0f;
  GimmickEffectGate effects;
};
