#pragma once
// CActFuncStatusWeaponMulti: a player character that switches between the
// two weapons of its equipment and can fight with both at once. The
// equipment and the slot in hand are the battle data's player record.

#include "game/actor/status/act_func_status_weapon.h"

class CActFuncStatusWeaponMulti : public CActFuncStatusWeapon {
 public:
  void SetDual(bool on) override { dualFlag = on ? 1 : 0; }
  bool IsDual() override { return dualFlag != 0; }
  // The player's weapon slot in hand toggles between 0 and 1; 0.
  int32_t Switch(int32_t index, int32_t chara) override;
  int32_t GetWeaponId(int32_t index, int32_t chara) override;
  // The type of the weapon in hand, -1 without one.
  int32_t GetWeaponTypeId(int32_t index, int32_t chara) override;
  // (attack + category level / 10) / 100 of the weapon in hand; with both
  // weapons the mean of the two sums. 1.0 without a weapon to read.
  float GetPowerRate(int32_t index, int32_t chara) override;
  bool CanSwitch(int32_t) override { return true; }
  // The weapon of the player's own character row (2308 for player 1, 2309
  // otherwise): what a player fighting with both weapons shows.
  int32_t GetBaseWeaponId(int32_t index, int32_t chara);

  uint8_t dualFlag = 0;
};
