#pragma once
// CActFuncStatusSukumiWeapon: the affinity of a player character, from the
// flags of the weapon in hand.

#include "game/actor/status/act_func_status_sukumi_self.h"

class CActFuncStatusSukumiWeapon : public CActFuncStatusSukumiSelf {
 public:
  // The battle data keeps nothing for a player: its weapon decides.
  void UpdateAffinity(int32_t, int32_t) override {}
  // Flag bit 0 of the weapon in hand gives 0, else bit 1 gives 1, else
  // bit 2 gives 2, else 0; -1 without a weapon in hand.
  int32_t GetAffinityType(int32_t index, int32_t chara) override;
  bool IsEnabled(int32_t) override { return true; }
};
