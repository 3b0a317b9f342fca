#pragma once
// Continuous effects of an effect module: entries of the action effect
// manager started by entry kind for the module's actor and stopped when
// their condition ends. A module keeps one running bit per kind in its
// effect flags, so an entry is started or stopped only when its condition
// changes, never searched for every frame.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_module_effect_base.h"

class CActDataBase;
class CActModuleActionBase;
class CActModuleBehaviorBase;
class CActModuleStatusBase;

// The player slot of an actor: 0 for player 1, 1 for player 2, -1 for
// every other actor.
int32_t EffectPlayerSlot(const CActModuleStatusBase* status);

// Player `player`'s actor (0 or 1) through its battle record; null when
// the player has no record or its actor is not found.
CActDataBase* PlayerActor(int32_t player);
// Whether the behaviour stands on one of its mount sides (plain, B or A)
// while its action is in neither state 0 (wading) nor 2 (climb blocked).
bool MountSideReady(CActModuleBehaviorBase* behaviour, CActModuleActionBase* action);

// A request for the module's actor: placed at the actor's position turned
// by its angles, keyed by the actor index, for the actor's side, scale
// 1.0, attached to the model's draw object when there is one.
ActionEffectRequest ActorEffectRequest(const CActModuleEffectBase* module);

// Starts an entry of `kind` from `request` at `bone` unless `bit` of
// `*flags` is set, then sets the bit. The bit is set even when the
// manager had no free entry: it then stands for an entry that does not
// exist until the condition ends.
void StartEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind,
                     const ActionEffectRequest& request, int32_t bone = -1);
// As above, placed as ActorEffectRequest places; the request is built only
// when the entry starts, not on every frame the bit is already set.
void StartEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind);
// Stops the owner's entry of `kind` with `fade` when `bit` is set, and
// clears the bit.
void StopEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind,
                    int32_t fade = 1);
// Start while `on`, stop otherwise, placed as ActorEffectRequest places.
void KeepEffectKind(const CActModuleEffectBase* module, uint32_t* flags, uint32_t bit, int32_t kind, bool on,
                    int32_t fade = 1);
// One entry of `kind` with no running bit (one-shot kinds).
void PlayKind(const CActModuleEffectBase* module, int32_t kind, const ActionEffectRequest& request, int32_t bone = -1);
