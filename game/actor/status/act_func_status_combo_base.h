#pragma once
// CActFuncStatusComboBase: no combo count.

#include <cstdint>

class CActFuncStatusComboBase {
 public:
  virtual ~CActFuncStatusComboBase() = default;
  virtual void Reset() {}
  virtual void AddHit(bool) {}
  virtual bool IsReached(int32_t, bool) { return false; }
  virtual bool IsZero() { return false; }
  virtual void Step(float) {}
  virtual bool IsEnabled() { return false; }
};
