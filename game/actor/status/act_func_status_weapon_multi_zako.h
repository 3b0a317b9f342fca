#pragma once
// CActFuncStatusWeaponMultiZako: a soldier of one of the two character
// types with two weapon forms (179, 180), switching between them. In its
// second form the soldier holds the form's own weapon and moves with the
// form's motions (type 178 or 177).

#include "game/actor/status/act_func_status_weapon.h"

class CActFuncStatusWeaponMultiZako : public CActFuncStatusWeapon {
 public:
  void Reset() override { formFlag = 0; }
  bool IsFirstForm() override { return formFlag == 0; }
  // Toggles the form; the new form flag.
  int32_t Switch(int32_t index, int32_t chara) override;
  int32_t GetWeaponId(int32_t index, int32_t chara) override;
  // Type 179 switches only from its first form, type 180 always.
  bool CanSwitch(int32_t chara) override;
  int32_t ApplyCharaType(int32_t chara, int32_t current) override;

  uint8_t formFlag = 0;  // 0: the first form
};
