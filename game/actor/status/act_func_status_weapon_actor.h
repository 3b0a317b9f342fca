#pragma once
// CActFuncStatusWeaponActor: the weapon of an event actor: a player
// character's weapon in hand, anyone else's character record weapon.

#include <cstdint>

class CActFuncStatusWeaponActor {
 public:
  CActFuncStatusWeaponActor() = default;
  virtual ~CActFuncStatusWeaponActor() = default;
  virtual int32_t GetWeaponId(int32_t index, int32_t chara);
  virtual int32_t GetWeaponTypeId(int32_t index, int32_t chara);
  virtual bool IsEnabled() { return true; }
};
