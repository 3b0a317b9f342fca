/*
 * Wraps the rope's Init and Release to keep the weapon slot and holder index beside the block they
 * select.
 */
#include "game/actor/model/act_func_model_motion_rope.h"

#include "game/actor/core/act_module_status_base.h"

void CActFuncModelMotionRope::Init(CActModuleStatusBase* status) {
  RopeSlot = -1;
  RopeOwner = kRopeOwnerNone;
  // The base Init calls the virtual Release, which clears both fields, so they can only be filled
  // afterwards.
  CActFuncModelRope::Init(status);
  if (status == nullptr || status->kind < 94 || status->kind > 106) return;
  RopeSlot = status->GetWeaponSlot();
  RopeOwner = RopeHolderIndex(status);
}

void CActFuncModelMotionRope::Release() {
  CActFuncModelRope::Release();
  RopeSlot = -1;
  RopeOwner = kRopeOwnerNone;
}
