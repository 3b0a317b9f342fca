#pragma once
// CActModuleEffectArms: the effect module of the siege arms, a vehicle's
// with its own eighteen effect slots for the motion effect events, the aim
// marker where the shot lands, the beam of one arms type and the movement
// sound. Actor kinds hold it by value, so its size is part of their pool's
// block size.

#include <cstdint>

#include "game/actor/effect/act_module_effect_vehicle.h"

inline constexpr int32_t kArmsEffectSlotCount = 18;

// Effect flags beyond the vehicle's: the aim marker on the ground (kind
// 55) or not (kind 56), the beam (kind 58).
inline constexpr uint32_t kArmsGroundMarker = 0x400;
inline constexpr uint32_t kArmsAirMarker = 0x800;
inline constexpr uint32_t kArmsBeam = 0x10000;

// The movement sound of an arms model while `moving` (its action in state
// 12 or 34) and with `aimMoved`; -1 for none.
int32_t ArmsMovementSound(int32_t modelId, bool moving, bool aimMoved);

class CActModuleEffectArms : public CActModuleEffectVehicle {
 public:
  CActModuleEffectArms() = default;
  ~CActModuleEffectArms() override;

  // 2. The vehicle's, its eighteen slots released as the vehicle's one,
  // and the movement sound stops.
  void Stop() override;
  // 3. The vehicle's step, then the aim marker, the beam, the motion
  // effect events with the eighteen slots and the movement sound.
  void Update() override;
  ActorEffectSlot* FindFreeEffectSlot() override;  // 9: the first free of the 18

  ActorEffectSlot armsSlots[kArmsEffectSlotCount];
  uint32_t soundHandle = 0;  // the running movement sound
  int32_t soundId = -1;

 private:
  void StepAimMarker();
  void StepBeam();
  void StepMovementSound();
};
