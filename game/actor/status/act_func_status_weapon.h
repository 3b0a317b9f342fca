#pragma once
// CActFuncStatusWeapon: a unit that fights with the weapon of its
// character. Reading the weapon from the records comes with the
// weapons-and-gauges work; until then the ids are unknown (-1).

#include "game/actor/status/act_func_status_weapon_base.h"

class CActFuncStatusWeapon : public CActFuncStatusWeaponBase {
 public:
  bool IsEnabled() override { return true; }
};
