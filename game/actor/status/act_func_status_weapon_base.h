#pragma once
// CActFuncStatusWeaponBase: the weapon function of a unit without a weapon:
// no weapon (-1), rate 1.0, one form, no switching. Arguments: actor index
// and character id.

#include <cstdint>

class CActFuncStatusWeaponBase {
 public:
  virtual ~CActFuncStatusWeaponBase() = default;
  virtual void Reset() {}
  virtual void SetDual(bool) {}
  virtual bool IsDual() { return false; }
  virtual bool IsFirstForm() { return true; }
  // The new form flag where there are forms; 0 otherwise.
  virtual int32_t Switch(int32_t, int32_t) { return 0; }
  virtual int32_t GetWeaponId(int32_t, int32_t) { return -1; }
  virtual int32_t GetWeaponTypeId(int32_t, int32_t) { return -1; }
  virtual float GetPowerRate(int32_t, int32_t) { return 1.0f; }
  virtual bool IsEnabled() { return false; }
  virtual bool CanSwitch(int32_t) { return false; }
  virtual int32_t ApplyCharaType(int32_t, int32_t current) { return current; }
};
