#pragma once
// CActFuncStatusSpirit: the spirit gauge of a computer officer, a level
// 0..99 kept in hundredths (0..9900), with a countdown timer.

#include "game/actor/status/act_func_status_spirit_base.h"
#include "game/actor/status/act_func_status_timer.h"

inline constexpr int32_t kSpiritFull = 9900;

class CActFuncStatusSpirit : public CActFuncStatusSpiritBase {
 public:
  void Reset() override {
    timer.Clear();
    Fill();
  }
  void StartTimer(float t) override { timer.Start(t); }
  bool StepTimer(float dt) override { return timer.Step(dt); }
  bool IsTimerActive() override { return timer.IsActive(); }
  // Adds `amount` levels (negative drains); with keepOne a gauge that is
  // not empty keeps at least one level.
  void Add(float amount, bool keepOne) override;
  void Fill() override { value = kSpiritFull; }
  int32_t GetMaxLevel() override { return 99; }
  int32_t GetLevel() override { return value < 0 ? 0 : value / 100; }
  void GetLevelTo(int32_t* out) override { *out = value / 100; }
  void SetLevel(int32_t n) override { value = (n < 99 ? n : 99) * 100; }
  bool IsEmpty() override { return value == 0; }
  bool IsEnabled() override { return true; }

  StatusCountdown timer;
  int32_t value = -1;  // Reset fills it before first use
};
