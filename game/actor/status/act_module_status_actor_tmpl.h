#pragma once
// CActModuleStatusActorTmpl: the status module of an event-scene actor,
// which answers only for its model, weapon and talk state. Bases in this
// order: the status record, Model, Weapon, Talk.

#include "game/actor/core/act_module_status_base.h"

template <typename Model, typename Weapon, typename Talk>
class CActModuleStatusActorTmpl : public CActModuleStatusBase, public Model, public Weapon, public Talk {
 public:
  CActModuleStatusActorTmpl() = default;
  ~CActModuleStatusActorTmpl() override = default;
};
