#pragma once
// CActFuncStatusCombo: the combo of a player character: the actor's own
// count and the two windows in ticks (the player's count in its battle
// record is kept with the weapons-and-gauges work).

#include "game/actor/status/act_func_status_combo_base.h"

class CActFuncStatusCombo : public CActFuncStatusComboBase {
 public:
  void Reset() override {
    ownCount = 0;
    playerWindow = 0.0f;
    ownWindow = 0.0f;
  }
  bool IsEnabled() override { return true; }

  int32_t ownCount = 0;
  float playerWindow = 0.0f;
  float ownWindow = 0.0f;
};
