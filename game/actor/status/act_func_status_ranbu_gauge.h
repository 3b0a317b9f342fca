#pragma once
// CActFuncStatusRanbuGauge: the ranbu of a player character, with the
// stock gauge of the player's record (operated with the weapons-and-gauges
// work; until then the gauge reads empty).

#include "game/actor/status/act_func_status_ranbu_always.h"

class CActFuncStatusRanbuGauge : public CActFuncStatusRanbuAlways {
 public:
  bool CheckStock(bool) override { return !IsEmpty(); }
  bool HasGauge() override { return true; }
};
