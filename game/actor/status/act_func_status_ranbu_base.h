#pragma once
// CActFuncStatusRanbuBase: the ranbu function of a unit without ranbu: an
// empty gauge, nothing usable. `awake` is the unit's awakening state.

class CActFuncStatusRanbuBase {
 public:
  virtual ~CActFuncStatusRanbuBase() = default;
  virtual void Reset() {}
  virtual void UseStock(bool) {}
  virtual bool Add(float) { return false; }
  virtual bool Drain(float, bool) { return false; }
  virtual void Clear() {}
  virtual void Fill() {}
  virtual bool Step(bool) { return true; }
  virtual bool CheckStock(bool) { return !IsEmpty(); }
  virtual bool IsEmpty() { return true; }
  virtual bool IsEnabled() { return false; }
  virtual bool HasGauge() { return IsEnabled(); }
};
