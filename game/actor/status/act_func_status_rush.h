#pragma once
// CActFuncStatusRush: the rush of a player character: a countdown timer in
// 60 Hz ticks and the remembered rush target.

#include "game/actor/status/act_func_status_remembered_actor.h"
#include "game/actor/status/act_func_status_rush_base.h"
#include "game/actor/status/act_func_status_timer.h"

class CActFuncStatusRush : public CActFuncStatusRushBase {
 public:
  void Reset() override {
    timer.Clear();
    target.Forget();
  }
  void StartTimer(float t) override { timer.Start(t); }
  bool StepTimer(float dt) override { return timer.Step(dt); }
  bool IsTimerActive() override { return timer.IsActive(); }
  void SetTarget(CActDataBase* actor) override { target.Remember(actor); }
  CActDataBase* GetTarget() override { return target.Get(); }
  void ClearTarget() override { target.Forget(); }
  bool IsEnabled() override { return true; }

  StatusCountdown timer;
  StatusRememberedActor target;
};
