#pragma once
// CActFuncStatusStratagem: the stratagem gauge of a player character (its
// stock gauge is operated with the weapons-and-gauges work).

#include "game/actor/status/act_func_status_stratagem_base.h"

class CActFuncStatusStratagem : public CActFuncStatusStratagemBase {
 public:
  bool IsEnabled() override { return true; }
};
