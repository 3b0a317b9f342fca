#pragma once
// CActModuleModelInstance: a model that can run in instanced mode, hanging on a
// master's node without a skeleton of its own. Actor kinds hold it by
// value, so its size is part of their pool's block size.
//
// What it holds here: the instance word(s) and the 64-byte matrix block of
// the frame, both cleared after the base's reset. In instanced mode
// (model_instance_mode.h) it answers its node matrix from the master's and
// builds no skeleton; otherwise it is its base.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/actor/model/act_module_model.h"

class CActModuleModelInstance : public CActModuleModel {
 public:
  CActModuleModelInstance() = default;
  ~CActModuleModelInstance() override;
  // The base's Setup, then the frame's detail choice.
  void Setup() override;                                                          // 1
  // The base's shutdown, then the instance state.
  void Shutdown() override;                                                       // 2
  // Instanced: only the frame's 64-byte node block.
  void AllocateFrameBlocks(FrameArena* arena) override;                           // 5
  // Instanced: nothing of the skeleton, the second objects or attaching.
  void BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 8
  void AllocateSecondFrameBlocks(FrameArena* arena) override;                    // 133
  void BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) override;  // 134
  void AttachModelTo(CActModuleModelBase* module, int32_t node) override;       // 125
  // Instanced: the node placed by the master's node (or the world matrix)
  // in the frame's block; null without the block.
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override;                   // 33
  // Instanced: after the common work the draw object hangs on the master's node.
  void PrepareDraw(int32_t view) override;                                        // 143

  int32_t instanceWord = 0;
  hxgl::S_MATRIX44* matrixBlock = nullptr;
};
