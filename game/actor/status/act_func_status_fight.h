#pragma once
// CActFuncStatusFight: a computer officer's first engagement, recorded in
// the battle data once per spawn.

#include "game/actor/status/act_func_status_fight_base.h"

class CActFuncStatusFight : public CActFuncStatusFightBase {
 public:
  void Reset() override { marked = 0; }
  void Mark(int32_t index, int32_t chara) override;

  uint8_t marked = 0;
};
