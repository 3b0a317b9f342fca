#include "game/actor/model/act_module_model_parts_copy.h"

#include "game/actor/core/act_main_model_object.h"

CActModuleModelPartsCopy::~CActModuleModelPartsCopy() = default;

void CActModuleModelPartsCopy::Setup() {
  CActModuleModelParts::Setup();
  TakeCopyPoseSlot(this, Fields());
}

void CActModuleModelPartsCopy::Shutdown() {
  ReturnCopyPoseSlot(Fields());
  CActModuleModelParts::Shutdown();
}

void CActModuleModelPartsCopy::AllocateFrameBlocks(FrameArena* arena) {
  CActModuleModelParts::AllocateFrameBlocks(arena);
  int32_t used = WriteStoredPose(GetDrawModelObject(), pose, 0, poseEntries, poseEntries);
  for (int32_t part = 1; part < kModelPartCount; ++part) {
    CActMainModelObject* object = PartObject(part);
    if (object == nullptr || partDrawn[part] == 0) continue;
    used += WriteStoredPose(object, pose, used, poseEntries, 1);
  }
}

void CActModuleModelPartsCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  BuildCopySkeletonCommands(this, context, true, a, cache);
}
