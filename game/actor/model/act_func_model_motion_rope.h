#pragma once
// CActFuncModelMotionRope: the rope object of weapons whose rope follows
// the motion; it is the rope and also remembers the slot and holder that
// keyed its block.

#include <cstdint>

#include "game/actor/core/actor_rope_pool.h"
#include "game/actor/model/act_func_model_rope.h"

class CActFuncModelMotionRope : public CActFuncModelRope {
 public:
  CActFuncModelMotionRope() = default;
  ~CActFuncModelMotionRope() override = default;

  // Slot and holder back to none, the rope's Init, then for a weapon status
  // (kinds 94..106) its slot and its holder's index (none: 150).
  void Init(CActModuleStatusBase* status) override;
  void Release() override;

  int32_t RopeSlot = -1;
  int32_t RopeOwner = kRopeOwnerNone;
};
