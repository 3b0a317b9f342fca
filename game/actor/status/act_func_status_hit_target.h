/*
 * Passes the target calls to one remembered actor; the point calls stay the base's, so HasPoint is
 * false even while a target is set.
 */
#pragma once
// CActFuncStatusHitTarget: the remembered target actor of a player
// character.

#include "game/actor/status/act_func_status_hit_target_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActFuncStatusHitTarget : public CActFuncStatusHitTargetBase {
 public:
  void Reset() override { ClearTarget(); }
  void SetTarget(CActDataBase* actor) override { target.Remember(actor); }
  CActDataBase* GetTarget() override { return target.Get(); }
  void ClearTarget() override { target.Forget(); }
  bool IsEnabled() override { return true; }

  StatusRememberedActor target;
};
