#pragma once
// CActFuncStatusSukumiSelf: the affinity of a computer officer, kept by the
// battle data; officers of side 0 take no part in it. The battle data's
// affinity questions come with the weapons-and-gauges work: until then
// the type is unknown (-1).

#include "game/actor/status/act_func_status_sukumi_base.h"

class CActFuncStatusSukumiSelf : public CActFuncStatusSukumiBase {
 public:
  bool IsEnabled(int32_t side) override { return side != 0; }
};
