#pragma once
// CActFuncStatusSukumiSelf: the affinity of a computer officer, kept by the
// battle data against the players' weapons; officers of side 0 take no
// part in it.

#include "game/actor/status/act_func_status_sukumi_base.h"

class CActFuncStatusSukumiSelf : public CActFuncStatusSukumiBase {
 public:
  // The battle data recomputes the unit's affinity against the weapon of
  // that player slot.
  void UpdateAffinity(int32_t playerSlot, int32_t index) override;
  // The unit's affinity 0..2 from the battle data; -1 for none.
  int32_t GetAffinityType(int32_t index, int32_t chara) override;
  bool IsEnabled(int32_t side) override { return side != 0; }
};
