#pragma once
// CActModuleEffectVehicle: the effect module of the mount and vehicle
// kinds. Every frame it shows the players' mount marker on it, plays the
// water effects while it wades and its motion effect events with one
// effect slot; hidden, it stops everything it keys. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

// Effect flags beyond the water mirrors: the mount marker (kind 50).
inline constexpr uint32_t kVehicleMountMarker = 0x1000;

// Effects a vehicle's events always play through its slot.
bool VehicleAlwaysSlotEffect(int32_t id);

class CActModuleEffectVehicle : public CActModuleEffectBase {
 public:
  CActModuleEffectVehicle() = default;
  ~CActModuleEffectVehicle() override;

  // 2. The base's (everything the actor keys stops), and the slot is
  // released; in the gallery, where the base leaves the actor's effects
  // running, the slot keeps its entry.
  void Stop() override;
  void Update() override;                                               // 3
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9: the one slot when free
  void UpdateAttachedEffects(int32_t mode, bool leftWater) override;    // 10: water

  ActorEffectSlot slot;
  float waterHeight = -1.0f;  // negative: not wading

 protected:
  // The vehicle's frame step; `playEvents` false leaves the motion effect
  // events to a derived module with its own slots. True when the model is
  // shown.
  bool StepVehicle(bool playEvents);

 private:
  void StepMountMarker(bool shown);
};
