#pragma once
// CActFuncStatusComboBase: no combo count. Arguments end with the actor
// index and the character id.

#include <cstdint>

class CActFuncStatusComboBase {
 public:
  virtual ~CActFuncStatusComboBase() = default;
  virtual void Reset() {}
  virtual void AddHit(bool, int32_t, int32_t) {}
  virtual bool IsReached(int32_t, bool, int32_t, int32_t) { return false; }
  virtual bool IsZero(int32_t, int32_t) { return false; }
  virtual void Step(float, int32_t, int32_t) {}
  virtual bool IsEnabled() { return false; }
};
