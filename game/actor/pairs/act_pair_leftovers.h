#pragma once
// Two pairs of what a fight leaves behind.
//
// CActPairLv1DropWeapon (pair kind 14) ties a dropped weapon (the second
// actor) to the actor that dropped it; when the pair ends in a realm
// battle the weapon goes with it, elsewhere it stays on the ground.
//
// CActPairLv1DeadUnit (pair kind 15) builds the leftover body (the second
// actor) of a defeated unit (the first): the body is started and placed
// where the unit stands, and the pair ends in the group step that made
// it, leaving the body as an actor of its own. A body with a fading
// status takes the unit's look; the pose stays the one it was spawned with.

#include <cstdint>

#include "game/actor/pairs/act_pair_stepless.h"

inline constexpr int32_t kDropWeaponPairKind = 14;
inline constexpr int32_t kDeadUnitPairKind = 15;

class CActModuleStatusBase;

// The unit's look onto its leftover body's fading status: a body of a
// main-set kind takes the unit's part models 0..13 (kind 93 also the
// spawn parameter and second flag 0x1000000), any other the unit's whole
// model; both take its costume. False, nothing copied, for a body whose
// status is not a fading one.
bool CopyLeftoverStatus(CActModuleStatusBase* to, CActModuleStatusBase* from);

class CActPairLv1DropWeapon : public CActPairStepless {
 public:
  CActPairLv1DropWeapon() = default;
  ~CActPairLv1DropWeapon() override = default;

  void Setup() override {}            // 1
  // In a realm battle (actor flag 0x1): the weapon leaves its group slots,
  // its own pairs are asked to end and it is queued for deletion.
  void Release() override;            // 2
  bool PostUpdate() override { return false; }  // 22
};

class CActPairLv1DeadUnit : public CActPairStepless {
 public:
  CActPairLv1DeadUnit() = default;
  ~CActPairLv1DeadUnit() override = default;

  // The unit's look copied, the body's modules started, then the body
  // placed at the unit's base position.
  void Setup() override;              // 1
  void Release() override {}          // 2
  bool PostUpdate() override { return true; }  // 22
};
