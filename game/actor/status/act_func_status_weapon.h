#pragma once
// CActFuncStatusWeapon: a unit that fights with the weapon of its
// character record, or, for a character whose record says so, with the
// weapon of the slot its action module chose.

#include "game/actor/status/act_func_status_weapon_base.h"

class CActFuncStatusWeapon : public CActFuncStatusWeaponBase {
 public:
  int32_t GetWeaponId(int32_t index, int32_t chara) override;
  // The character record's weapon type, -1 outside 0..124.
  int32_t GetWeaponTypeId(int32_t index, int32_t chara) override;
  bool IsEnabled() override { return true; }

 protected:
  // The weapon of the action's slot for a character whose record takes it
  // from there (high flag 0x80); -1 when it does not or the slot gives none.
  static int32_t ActionSlotWeapon(int32_t index, int32_t chara);
};
