#pragma once
// CActModuleModelCopy: a model that shows a stored pose instead of a computed
// one. Actor kinds hold it by value, so its size is part of their pool's
// block size.
//
// What it holds here: the pose slot of the actor manager's pose store
// (-1 none), the pose entries (32 bytes each: a float4 translation, then a
// rotation quaternion x, y, z, w), their count and the cloth it keeps; the
// other operations are its base's.

#include <cstdint>

#include "game/actor/model/act_module_model.h"

class CActModuleModelCopy : public CActModuleModel {
 public:
  CActModuleModelCopy() = default;
  ~CActModuleModelCopy() override;

  int32_t poseSlot = -1;
  const void* pose = nullptr;
  int32_t poseEntries = 0;
  void* cloth = nullptr;
};
