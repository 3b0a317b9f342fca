#pragma once
// CActFuncStatusRanbuGauge: the ranbu of a player character, on the ranbu
// stock gauge of the player's battle record (x in gauge units of 100
// points). Without the record the gauge reads empty and takes nothing.

#include "game/actor/status/act_func_status_ranbu_always.h"

class CActFuncStatusRanbuGauge : public CActFuncStatusRanbuAlways {
 public:
  // Awakened: half a stock's worth of points is spent (with borrow).
  // Otherwise one stock is used; an out-of-range stock count is put right
  // first (none: an empty gauge; above the maximum: the maximum, 0 points).
  int32_t UseStock(bool awake, int32_t index, int32_t chara) override;
  // True when the stock count changed.
  bool Add(float x, int32_t index, int32_t chara) override;
  // Takes x; with `keepMin` a gauge drained empty keeps one unit. True
  // when the gauge was not empty and is now.
  bool Drain(float x, bool keepMin, int32_t index, int32_t chara) override;
  void Clear(int32_t index, int32_t chara) override;
  void Fill(int32_t index, int32_t chara) override;
  // Awakened, the gauge drains by two units a tick and the answer is false
  // until it is empty; otherwise true.
  bool Step(bool awake, int32_t index, int32_t chara) override;
  // Awakened: all stocks full; otherwise at least one stock.
  bool CheckStock(bool awake, int32_t index, int32_t chara) override;
  bool IsEmpty(int32_t index, int32_t chara) override;
  bool HasGauge() override { return true; }
};
