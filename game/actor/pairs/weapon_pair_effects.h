#pragma once
// Helpers of the weapon attachment pairs' signal effects: the weapon's ten
// effect slots matched by the keys of the event that opened them, a slot
// copied whole, and the element picked at random from an element byte.

#include <cstdint>
#include <span>

#include "game/actor/core/act_module_effect_base.h"

inline constexpr int32_t kWeaponEffectSlotCount = 10;

// The index 0..9 of the first used slot among the first ten of `slots`
// whose pair keys are (keyA, keyB); 10 when either key is 32,767 (no key)
// or no slot matches.
int32_t FindEffectSlotByKeys(int16_t keyA, int16_t keyB, std::span<const ActorEffectSlot> slots);
// Every field of `from` into `to`; nothing when either is null.
void CopyEffectSlot(ActorEffectSlot* to, const ActorEffectSlot* from);
// One of the set bits 0..7 of `bits`: -1 for none, the bit's number for
// one; for more, the shared random seed steps once and picks among them in
// ascending order by (seed >> 16) mod count.
int32_t PickRandomSetBit(uint8_t bits);
