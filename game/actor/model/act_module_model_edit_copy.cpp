#include "game/actor/model/act_module_model_edit_copy.h"

#include "game/actor/core/act_main_model_object.h"

CActModuleModelEditCopy::~CActModuleModelEditCopy() = default;

void CActModuleModelEditCopy::Setup() {
  CActModuleModelEdit::Setup();
  TakeCopyPoseSlot(this, Fields());
}

void CActModuleModelEditCopy::Shutdown() {
  ReturnCopyPoseSlot(Fields());
  CActModuleModelEdit::Shutdown();
}

void CActModuleModelEditCopy::AllocateFrameBlocks(FrameArena* arena) {
  CActModuleModelEdit::AllocateFrameBlocks(arena);
  int32_t used = WriteStoredPose(GetDrawModelObject(), pose, 0, poseEntries, poseEntries);
  for (int32_t part = 1; part < kModelPartCount; ++part) {
    CActMainModelObject* object = PartObject(part);
    if (object == nullptr || partDrawn[part] == 0) continue;
    used += WriteStoredPose(object, pose, used, poseEntries, 1);
  }
}

void CActModuleModelEditCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  BuildCopySkeletonCommands(this, context, true, a, cache);
}
