#pragma once
// CActFuncStatusAwake: the awakening of a player character. The hit count
// is the actor's own; the gauge and the awake flag of the player's record
// are read and written with the weapons-and-gauges work (until then the
// player is never awakened).

#include "game/actor/status/act_func_status_awake_base.h"

class CActFuncStatusAwake : public CActFuncStatusAwakeBase {
 public:
  void Reset() override { hitCount = 0; }
  bool IsEnabled() override { return true; }
  void ClearCount() override { hitCount = 0; }
  void AddCount(int32_t n) override { hitCount += n; }
  int32_t GetCount() override { return hitCount; }

  int32_t hitCount = 0;
};
