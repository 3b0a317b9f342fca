/*
 * Collects a still actor's bone operations: the base module's, then the edit offsets if the status
 * flag is set, then the height correction without demo lowering.
 */
#include "game/actor/motion/act_module_motion_still.h"

#include "game/actor/core/act_module_status_base.h"

CActModuleMotionStill::~CActModuleMotionStill() = default;

void CActModuleMotionStill::CollectBoneOperations(ActorBoneOpList* list) {
  CActModuleMotionBase::CollectBoneOperations(list);
  if (status != nullptr && editOffsets != nullptr && (status->SecondFlags() & kStatusSecondEditData) != 0) {
    AppendBoneEditOffsets(list, *editOffsets);
  }
  AppendHeightCorrection(list, false);
}
