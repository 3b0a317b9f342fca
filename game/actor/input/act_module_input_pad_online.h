#pragma once
// CActModuleInputPadOnline: built on the input role base with the base's answers; its
// own state and slots arrive with the input modules. Actor kinds hold it
// by value, so its size is part of their pool's block size.

#include "game/actor/core/act_module_input_base.h"

class CActModuleInputPadOnline : public CActModuleInputBase {
 public:
  CActModuleInputPadOnline() = default;
  ~CActModuleInputPadOnline() override;
};
