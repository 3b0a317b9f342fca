#pragma once
// CActFuncStatusWeaponMulti: a player character that switches between the
// two weapons of its equipment and can fight with both at once.

#include "game/actor/status/act_func_status_weapon.h"

class CActFuncStatusWeaponMulti : public CActFuncStatusWeapon {
 public:
  void SetDual(bool on) override { dualFlag = on ? 1 : 0; }
  bool IsDual() override { return dualFlag != 0; }
  bool CanSwitch(int32_t) override { return true; }

  uint8_t dualFlag = 0;
};
