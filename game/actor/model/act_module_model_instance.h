#pragma once
// CActModuleModelInstance: built on the model role base with the base's answers; its
// own state and slots arrive with the model modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_model_base.h"

class CActModuleModelInstance : public CActModuleModelBase {
 public:
  CActModuleModelInstance() = default;
  ~CActModuleModelInstance() override;
};
