#pragma once
// CActModuleModelInstance: a model that can run in instanced mode, hanging on a
// master's node without a skeleton of its own. Actor kinds hold it by
// value, so its size is part of their pool's block size.
//
// What it holds here: the instance word(s) and the 64-byte matrix block of
// the frame, both cleared after the base's reset; the other operations are
// its base's.

#include <cstdint>

#include "game/actor/model/act_module_model.h"

class CActModuleModelInstance : public CActModuleModel {
 public:
  CActModuleModelInstance() = default;
  ~CActModuleModelInstance() override;
  // The base's shutdown, then the instance state.
  void Shutdown() override;                                                       // 2

  int32_t instanceWord = 0;
  void* matrixBlock = nullptr;
};
