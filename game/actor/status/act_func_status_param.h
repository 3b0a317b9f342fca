#pragma once
// CActFuncStatusParam: a unit's combat parameters from its unit record
// (0.0 for an index without one), every kind, code 98.

#include "game/actor/status/act_func_status_param_base.h"

class CActFuncStatusParam : public CActFuncStatusParamBase {
 public:
  float GetParamA(int32_t index, int32_t chara) override;
  float GetParamB(int32_t index, int32_t chara) override;
  bool HasParamKind(int32_t, int32_t, int32_t) override { return true; }
  int32_t GetParamCode(int32_t, int32_t) override { return 98; }
};
