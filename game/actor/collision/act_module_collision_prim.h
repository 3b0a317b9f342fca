#pragma once
// CActModuleCollisionPrim: built on the collision role base with the base's answers; its
// own state and slots arrive with the collision modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_collision_base.h"

class CActModuleCollisionPrim : public CActModuleCollisionBase {
 public:
  CActModuleCollisionPrim() = default;
  ~CActModuleCollisionPrim() override;
};
