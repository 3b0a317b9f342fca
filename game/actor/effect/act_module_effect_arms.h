#pragma once
// CActModuleEffectArms: the effect module of the siege arms, a vehicle's
// with eighteen more effect slots for its own motion effect events and its
// movement sound; its frame step (aim marker, beam, events, sound) arrives
// with the rest of the module. Actor kinds hold it by value, so its size
// is part of their pool's block size.

#include <cstdint>

#include "game/actor/effect/act_module_effect_vehicle.h"

inline constexpr int32_t kArmsEffectSlotCount = 18;

class CActModuleEffectArms : public CActModuleEffectVehicle {
 public:
  CActModuleEffectArms() = default;
  ~CActModuleEffectArms() override;

  // 2. The vehicle's, its eighteen slots released as the vehicle's one,
  // and the movement sound stops.
  void Stop() override;
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9: the first free of the 18

  ActorEffectSlot armsSlots[kArmsEffectSlotCount];
  uint32_t soundHandle = 0;  // the running movement sound
  int32_t soundId = -1;
};
