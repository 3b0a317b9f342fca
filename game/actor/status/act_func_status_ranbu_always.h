#pragma once
// CActFuncStatusRanbuAlways: the ranbu of a computer officer, always
// usable, without a gauge.

#include "game/actor/status/act_func_status_ranbu_base.h"

class CActFuncStatusRanbuAlways : public CActFuncStatusRanbuBase {
 public:
  bool CheckStock(bool, int32_t, int32_t) override { return true; }
  bool IsEnabled() override { return true; }
  bool HasGauge() override { return false; }
};
