#pragma once
// CActModuleEffectWeapon: built on the effect role base with the base's
// answers, with the ten effect slots its holder's signal events fill
// (weapon_signal_effects.h); the rest of its own state arrives with the
// effect modules. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

inline constexpr int32_t kWeaponEffectModuleSlots = 10;

class CActModuleEffectWeapon : public CActModuleEffectBase {
 public:
  CActModuleEffectWeapon() = default;
  ~CActModuleEffectWeapon() override;

  ActorEffectSlot* FindFreeEffectSlot() override { return FirstFreeEffectSlot(slots); }  // 9

  ActorEffectSlot slots[kWeaponEffectModuleSlots];
};
