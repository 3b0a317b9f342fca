#pragma once
// CActModuleStatusItem: built on the status role base with the base's answers; its
// own state and slots arrive with the status modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_status_base.h"

class CActModuleStatusItem : public CActModuleStatusBase {
 public:
  CActModuleStatusItem() = default;
  ~CActModuleStatusItem() override;
};
