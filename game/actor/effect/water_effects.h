#pragma once
// Water effects of a wading actor (human, vehicle and arms effect
// modules): the splash where it leaves the water, the wake ahead of it,
// the ripples while it moves and the rings while it stands.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

// Effect flags the modules mirror from the action: in the air (action
// state 3) and wading (action state 0).
inline constexpr uint32_t kEffectFlagAirborne = 0x1;
inline constexpr uint32_t kEffectFlagWading = 0x200000;

inline constexpr int32_t kWaterEffectLeave = 1453;
inline constexpr int32_t kWaterEffectAirborne = 1454;
inline constexpr int32_t kWaterEffectStill = 1455;
inline constexpr int32_t kWaterEffectMoving = 1457;
inline constexpr int32_t kWaterEffectSpray = 1458;

// What the water step is given: the state mode (1 in the air, 2 wading,
// else 0) and whether wading ended this frame.
struct WaterStates {
  int32_t mode = 0;
  bool leftWater = false;
};
// Sets the two mirrored flags of `*flags` from the action's states 3 and
// 0 and gives the water step's arguments.
WaterStates MirrorWaterStates(CActModuleEffectBase* module, uint32_t* flags);

// The water step over the module's own `*waterHeight` (negative: none),
// skipped while the action is in state 15.
void UpdateWaterEffects(CActModuleEffectBase* module, float* waterHeight, const WaterStates& states);
