/*
 * Shows a stored pose on the designer's parts model: the slot is taken after the base's setup and
 * returned before its shutdown, and each frame the stored entries are written across the parts
 * after the base's allocation.
 */
#include "game/actor/model/act_module_model_edit_copy.h"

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
  WriteStoredPartsPose(this, pose, StoredPoseEntries(poseSlot, poseEntries));
}

void CActModuleModelEditCopy::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  RecordSkeletonCommands(context, a, cache, false, true);
}
