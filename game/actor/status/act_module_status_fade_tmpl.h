#pragma once
// CActModuleStatusFadeTmpl: the status module of a fading copy of another
// actor, over the model function object of whole or part-built models.

#include "game/actor/core/act_module_status_base.h"

template <typename Model>
class CActModuleStatusFadeTmpl : public CActModuleStatusBase, public Model {
 public:
  CActModuleStatusFadeTmpl() = default;
  ~CActModuleStatusFadeTmpl() override = default;
};
