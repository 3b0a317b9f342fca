#pragma once
// CActModuleStatusWeaponTmpl: the status module of a weapon actor, over the
// weapon model function object of whole or part-built weapon models.

#include "game/actor/core/act_module_status_base.h"

template <typename Model>
class CActModuleStatusWeaponTmpl : public CActModuleStatusBase, public Model {
 public:
  CActModuleStatusWeaponTmpl() = default;
  ~CActModuleStatusWeaponTmpl() override = default;
};
