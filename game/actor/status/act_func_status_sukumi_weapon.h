#pragma once
// CActFuncStatusSukumiWeapon: the affinity of a player character, from the
// flags of its current weapon (read with the weapons-and-gauges work;
// until then the type is unknown, -1).

#include "game/actor/status/act_func_status_sukumi_self.h"

class CActFuncStatusSukumiWeapon : public CActFuncStatusSukumiSelf {
 public:
  bool IsEnabled(int32_t) override { return true; }
};
