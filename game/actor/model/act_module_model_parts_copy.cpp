/*
 * Shows a stored pose on a parts model, holding a pose slot from Setup to Shutdown and writing its
 * entries whenever the frame blocks are allocated.
 */
#include "game/actor/model/act_module_model_parts_copy.h"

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
  // Follows the base call, which provides the blocks the pose goes into.
  WriteStoredPartsPose(this, pose, StoredPoseEntries(poseSlot, poseEntries));
}

void CActModuleModelPartsCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  RecordSkeletonCommands(context, a, cache, false, true);
}
