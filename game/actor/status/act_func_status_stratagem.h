#pragma once
// CActFuncStatusStratagem: the stratagem stock gauge of a player
// character's battle record.

#include "game/actor/status/act_func_status_stratagem_base.h"

class CActFuncStatusStratagem : public CActFuncStatusStratagemBase {
 public:
  // Adds x gauge units; true when the stock count changed. False without
  // the player's record.
  bool Add(float x, int32_t index, int32_t chara) override;
  bool IsEnabled() override { return true; }
};
