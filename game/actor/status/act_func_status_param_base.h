#pragma once
// CActFuncStatusParamBase: the parameter function of a unit status module
// without parameters: both combat parameters 0, no kind, code 0.
// Arguments: the actor index and the character id.

#include <cstdint>

class CActFuncStatusParamBase {
 public:
  virtual ~CActFuncStatusParamBase() = default;
  virtual float GetParamA(int32_t, int32_t) { return 0.0f; }
  virtual float GetParamB(int32_t, int32_t) { return 0.0f; }
  virtual bool HasParamKind(int32_t, int32_t, int32_t) { return false; }
  virtual int32_t GetParamCode(int32_t, int32_t) { return 0; }
};
