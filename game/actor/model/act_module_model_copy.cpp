/*
 * Shows a stored pose on a plain model: the pose slot is taken after the base has set up and
 * returned before the base shuts down, and each frame the stored entries are written to the draw
 * object.
 */
#include "game/actor/model/act_module_model_copy.h"

CActModuleModelCopy::~CActModuleModelCopy() = default;

void CActModuleModelCopy::Setup() {
  CActModuleModel::Setup();
  TakeCopyPoseSlot(this, Fields());
}

void CActModuleModelCopy::Shutdown() {
  ReturnCopyPoseSlot(Fields());
  CActModuleModel::Shutdown();
}

void CActModuleModelCopy::AllocateFrameBlocks(FrameArena* arena) {
  CActModuleModel::AllocateFrameBlocks(arena);
  const int32_t count = StoredPoseEntries(poseSlot, poseEntries);
  WriteStoredPose(GetDrawModelObject(), pose, 0, count, count);
}

void CActModuleModelCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  RecordSkeletonCommands(context, a, cache, false, false);
}
