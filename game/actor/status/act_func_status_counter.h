/*
 * Keeps two remembered actors and sends set, get and clear through one private selector, so the
 * flag picks the same slot in each of them; Reset forgets both.
 */
#pragma once
// CActFuncStatusCounter: the two remembered counter partners of a player
// character.

#include "game/actor/status/act_func_status_counter_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActFuncStatusCounter : public CActFuncStatusCounterBase {
 public:
  void Reset() override {
    partnerA.Forget();
    partnerB.Forget();
  }
  void SetPartner(CActDataBase* actor, bool which) override { Partner(which).Remember(actor); }
  CActDataBase* GetPartner(bool which) override { return Partner(which).Get(); }
  void ClearPartner(bool which) override { Partner(which).Forget(); }
  bool IsEnabled() override { return true; }

  StatusRememberedActor partnerA;
  StatusRememberedActor partnerB;

 private:
  // Returns a reference, so Remember and Forget act on the stored member itself.
  StatusRememberedActor& Partner(bool which) { return which ? partnerB : partnerA; }
};
