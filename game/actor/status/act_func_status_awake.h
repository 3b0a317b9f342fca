#pragma once
// CActFuncStatusAwake: the awakening of a player character. The gauge and
// the awake flag are the player's battle record's (player slot from the
// character id); the hit count is the actor's own.

#include "game/actor/status/act_func_status_awake_base.h"

class CActFuncStatusAwake : public CActFuncStatusAwakeBase {
 public:
  void Reset() override { hitCount = 0; }
  void Start(int32_t index, int32_t chara) override;
  // Awakened: nothing is added and the answer is true. Otherwise the gauge
  // takes x (scaled by the battle) and the answer is whether it is now
  // full. False without the player's record.
  bool AddGauge(float x, int32_t index, int32_t chara) override;
  // One frame of the awakening: an empty gauge ends it unless `keep`
  // (answering !keep); otherwise the gauge loses the frame's ticks and the
  // answer is false. Without `keep` the hit count starts again.
  bool Step(bool keep, int32_t index, int32_t chara) override;
  bool IsAwake(int32_t index, int32_t chara) override;
  bool IsGaugeEmpty(int32_t index, int32_t chara) override;
  // At its maximum; a gauge without a maximum is never full.
  bool IsGaugeFull(int32_t index, int32_t chara) override;
  bool IsEnabled() override { return true; }
  void ClearCount() override { hitCount = 0; }
  void AddCount(int32_t n) override { hitCount += n; }
  int32_t GetCount() override { return hitCount; }

  int32_t hitCount = 0;
};
