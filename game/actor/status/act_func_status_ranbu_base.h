#pragma once
// CActFuncStatusRanbuBase: the ranbu function of a unit without ranbu: an
// empty gauge, nothing usable. `awake` is the unit's awakening state;
// arguments end with the actor index and the character id.

#include <cstdint>

class CActFuncStatusRanbuBase {
 public:
  virtual ~CActFuncStatusRanbuBase() = default;
  virtual void Reset() {}
  // The stock count after the use.
  virtual int32_t UseStock(bool, int32_t, int32_t) { return 0; }
  virtual bool Add(float, int32_t, int32_t) { return false; }
  virtual bool Drain(float, bool, int32_t, int32_t) { return false; }
  virtual void Clear(int32_t, int32_t) {}
  virtual void Fill(int32_t, int32_t) {}
  virtual bool Step(bool, int32_t, int32_t) { return true; }
  virtual bool CheckStock(bool, int32_t index, int32_t chara) { return !IsEmpty(index, chara); }
  virtual bool IsEmpty(int32_t, int32_t) { return true; }
  virtual bool IsEnabled() { return false; }
  virtual bool HasGauge() { return IsEnabled(); }
};
