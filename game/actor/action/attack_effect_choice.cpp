#include "game/actor/action/attack_effect_choice.h"

namespace {
// Class bytes 0..2 are the light props.
constexpr int32_t kLightClassLimit = 3;
}  // namespace

int32_t ChooseAttackEffect(int32_t weaponClass, bool flagged, bool typed, bool loaded) {
  const bool light = weaponClass < kLightClassLimit;
  if (loaded) return flagged && light ? kPropEffectLoadedFlagged : kPropEffectLoaded;
  if (!light) return typed ? kPropEffectTypedLoose : kPropEffectPlainLoose;
  return typed ? kPropEffectTypedHeavy : kPropEffectPlainHeavy;
}
