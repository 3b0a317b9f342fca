#pragma once
// CActFuncStatusStratagemBase: no stratagem gauge. Arguments end with the
// actor index and the character id.

#include <cstdint>

class CActFuncStatusStratagemBase {
 public:
  virtual ~CActFuncStatusStratagemBase() = default;
  virtual void Reset() {}
  virtual bool Add(float, int32_t, int32_t) { return false; }
  virtual bool IsEnabled() { return false; }
};
