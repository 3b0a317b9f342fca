#pragma once
// CActFuncStatusWeaponMultiZako: a soldier of one of the two character
// types with two weapon forms (179, 180), switching between them.

#include "game/actor/status/act_func_status_weapon.h"

class CActFuncStatusWeaponMultiZako : public CActFuncStatusWeapon {
 public:
  bool IsFirstForm() override { return formFlag == 0; }
  // Type 179 switches only from its first form, type 180 always.
  bool CanSwitch(int32_t chara) override;

  uint8_t formFlag = 0;  // 0: the first form
};
