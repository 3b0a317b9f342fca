#pragma once
// CActModuleActionDropWeapon: the action of a weapon dropped on the
// battlefield (kinds 123-126), the item's action with a rest time and the
// manager's hide and show requests. Actor kinds hold it by value, so its
// size is part of their pool's block size.

#include "game/actor/action/act_module_action_item.h"

class CActModuleActionDropWeapon : public CActModuleActionItem {
 public:
  CActModuleActionDropWeapon() = default;
  ~CActModuleActionDropWeapon() override;
  // The item's set-up, then the rest time to 0.
  void Setup() override;
  // Serves the hide (0x1) and show (0x2) bits of the actor's request word;
  // always false.
  bool BeginStep() override;
  // The item's life step, then the rest time and a pending show.
  void AdvanceMotion(CActModuleMotionBase* motion) override;
  // The weapon lies flat to the view: no spin; outside the battle stage it
  // turns with a gallery view's yaw.
  void PositionStageA(CActModulePositionBase* position) override;

  float restTime = 0.0f;  // ticks spent resting since the last landing

 protected:
  float FlightFloorOffset() const override { return 0.0f; }
  bool Touches(CActModulePositionBase* active) const override;
  void Rest(CActModulePositionBase* active) override;
};
