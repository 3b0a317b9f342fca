#pragma once
// CActModuleModelModifyWeaponTmpl: a weapon's model module that bends its
// flexible parts (the rope) and aligns a two-handed weapon between the
// holder's hands (the grip). Bases in this order: Model, Rope, Grip.

#include <type_traits>

#include "game/actor/core/act_module_model_base.h"

template <typename Model, typename Rope, typename Grip>
class CActModuleModelModifyWeaponTmpl : public Model, public Rope, public Grip {
  static_assert(std::is_base_of_v<CActModuleModelBase, Model>);

 public:
  CActModuleModelModifyWeaponTmpl() = default;
  ~CActModuleModelModifyWeaponTmpl() override = default;
};
