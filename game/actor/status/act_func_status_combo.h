#pragma once
// CActFuncStatusCombo: the combo of a player character. The combo count
// and its best are the player's battle record's; the actor keeps its own
// count (the hits made while awakened) and the two windows, in ticks,
// after which each count falls back to 0.

#include "game/actor/status/act_func_status_combo_base.h"

class CActFuncStatusCombo : public CActFuncStatusComboBase {
 public:
  void Reset() override {
    ownCount = 0;
    playerWindow = 0.0f;
    ownWindow = 0.0f;
  }
  // One hit: the player's count (and its best, at most 9,999) and, with
  // `own`, the actor's own count rise; each window restarts at 90 ticks
  // plus what skill 8 of the weapon in hand adds.
  void AddHit(bool own, int32_t index, int32_t chara) override;
  bool IsReached(int32_t n, bool own, int32_t index, int32_t chara) override;
  bool IsZero(int32_t index, int32_t chara) override;
  void Step(float dt, int32_t index, int32_t chara) override;
  bool IsEnabled() override { return true; }

  int32_t ownCount = 0;
  float playerWindow = 0.0f;
  float ownWindow = 0.0f;
};
