#include "game/actor/model/act_module_model_copy.h"

#include "game/actor/core/act_main_model_object.h"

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
  int32_t used = WriteStoredPose(GetDrawModelObject(), pose, 0, poseEntries, poseEntries);
  static_cast<void>(used);
}

void CActModuleModelCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  BuildCopySkeletonCommands(this, context, false, a, cache);
}
