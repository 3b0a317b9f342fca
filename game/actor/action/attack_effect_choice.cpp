/*
 * Maps four facts about a prop to one effect kind and holds no state: loading is decided first,
 * then the class, then the weapon type.
 */
#include "game/actor/action/attack_effect_choice.h"

namespace {
// Class bytes 0..2 form the low classes.
constexpr int32_t kHighClassFirst = 3;
}  // namespace

int32_t ChooseAttackEffect(int32_t weaponClass, bool flagged, bool typed, bool loaded) {
  const bool lowClass = weaponClass < kHighClassFirst;
  // A loaded motion ignores `typed`: flagged class 2 gives 99, flagged class 3 gives 98.
  if (loaded) return flagged && lowClass ? kPropEffectLoadedFlagged : kPropEffectLoaded;
  if (!lowClass) return typed ? kPropEffectHighClassTyped : kPropEffectHighClassPlain;
  return typed ? kPropEffectLowClassTyped : kPropEffectLowClassPlain;
}
