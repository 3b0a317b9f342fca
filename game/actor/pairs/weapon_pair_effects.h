#pragma once
// Helpers of the weapon attachment pairs' effects: the weapon's ten effect
// slots matched by the keys of the event that opened them, a slot copied
// whole, the element picked at random from an element byte, the holder's
// weapon-effect added state, and the event scene's effects addressed to
// a holder.

#include <cstdint>
#include <span>

#include "game/actor/core/act_module_effect_base.h"

class CActModuleActionBase;
class CActModelObjectBase;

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

// The added state whose effect a held weapon shows: kind 28 with byte 9
// of its parameter record 1. Its record gives the effect (100 x byte 7 +
// byte 8), the weapon node it plays at (byte 10) and its size in percent
// (byte 11).
inline constexpr int32_t kWeaponEffectStateKind = 28;
// The record of the first such added state of a motion-node action; null
// for another action or without one.
const uint8_t* FindWeaponEffectStateRecord(CActModuleActionBase* action);
bool HasWeaponEffectState(CActModuleActionBase* action);
// What the record asks for.
int32_t WeaponEffectStateEffect(const uint8_t* record);
int32_t WeaponEffectStateNode(const uint8_t* record);  // -1 without a record
float WeaponEffectStateScale(const uint8_t* record);   // 1.0 without a record

// The event scene's effects addressed to the owner of `ownerEffect` (the
// holder), played on `drawObject` (its held weapon's or object's main
// model object): nothing unless the holder's model objects exist and the
// draw object is not null.
void PlayWeaponEventEffects(CActModuleEffectBase* ownerEffect, CActModelObjectBase* drawObject);
// The holder's played event effects stopped or ended (the held model is
// gone).
void StopOwnerEventEffects(CActModuleEffectBase* ownerEffect);

