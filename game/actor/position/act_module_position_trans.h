#pragma once
// CActModulePositionTrans: built on the position role base with the base's answers; its
// own state and slots arrive with the position modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_position_base.h"

class CActModulePositionTrans : public CActModulePositionBase {
 public:
  CActModulePositionTrans() = default;
  ~CActModulePositionTrans() override;
};
