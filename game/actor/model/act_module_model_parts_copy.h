#pragma once
// CActModuleModelPartsCopy: a parts model that shows a stored pose instead of a computed
// one. Actor kinds hold it by value, so its size is part of their pool's
// block size.
//
// What it holds here: the pose slot of the actor manager's pose store
// (-1 none), the pose entries (32 bytes each: a float4 translation, then a
// rotation quaternion x, y, z, w), their count and the cloth it keeps.
//
// The pose slot, the stored pose and the skeleton commands are shared with
// the other copies (model_copy_pose.h); the other operations are its base's.

#include <cstdint>

#include "game/actor/model/act_module_model_parts.h"
#include "game/actor/model/model_copy_pose.h"

class CActModuleModelPartsCopy : public CActModuleModelParts {
 public:
  CActModuleModelPartsCopy() = default;
  ~CActModuleModelPartsCopy() override;

  // The base's Setup, then a pose slot.
  void Setup() override;                                                          // 1
  // The pose slot given back and the cloth let go, then the base's
  // release and reset.
  void Shutdown() override;                                                       // 2
  // The common frame blocks, then the stored entries become the draw
  // object's bone matrices.
  // After the body's, every part 1..13 drawn this frame takes the next
  // stored entry as its first matrix.
  void AllocateFrameBlocks(FrameArena* arena) override;                           // 5
  // No motion work: the stored pose the frame blocks wrote is the pose.
  void EnqueueSkeletonOps(ActorSkeletonContext*, ActorBoneOpList*) override {}  // 6
  // No hierarchy pass: the stored pose is the world pose.
  void BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 8

  int32_t poseSlot = -1;
  PoseEntry* pose = nullptr;
  int32_t poseEntries = 0;
  void* cloth = nullptr;

 private:
  ModelCopyPoseFields Fields() { return ModelCopyPoseFields{&poseSlot, &pose, &poseEntries, &cloth}; }
};
