#pragma once
// CGimmickDamage: a damage zone that can be switched on and off. While on,
// its parts are shown with collision, their effects run while a camera can
// see them, and an actor of the target side that touches part 0 is struck
// by part 0's locator 0, at most once a second.
//
// States: 0 off (every part hidden quietly, every effect stopped), 1 on.
// Request codes 0 and 1 set those states. The save record is the state.

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickDamage : public CGimmickBasic {
 public:
  enum : int32_t {
    kStateOff = 0,
    kStateOn = 1,
  };
  // The time (the gimmick's timer) before the zone strikes again.
  static constexpr float kHitCooldown = 1.0f;

  CGimmickDamage() = default;
  ~CGimmickDamage() override;

  // The base attach, then switched off in place: every part hidden
  // quietly, its effects stopped, part 0 in the gimmick collision group.
  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  // On: the cooldown runs out, the effects follow the cameras.
  void Update(float dt) override;
  // Part 0 touched by a target with the cooldown over: an attack at the
  // actor's position minus the contact vector; when made, the cooldown
  // starts.
  void OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact) override;
  bool HasActorTouch() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  GimmickEffectGate effects;

 private:
  void SwitchOff();
};
