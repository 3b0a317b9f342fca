/*
 * Gives callers empty Reset and Mark calls that a subclass overrides.
 */
#pragma once
// CActFuncStatusFightBase: no first-engagement mark.

#include <cstdint>

class CActFuncStatusFightBase {
 public:
  virtual ~CActFuncStatusFightBase() = default;
  virtual void Reset() {}
  virtual void Mark(int32_t, int32_t) {}
};
