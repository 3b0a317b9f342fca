#pragma once
// CActModuleBehaviorVehicleFunnel: the behaviour of the floating vehicle
// (kind 48) that follows one player: it steers through its own input
// towards a point above the player (or, while it holds formation, a point
// ahead of the player) and changes its height directly, with hysteresis
// so that it neither jitters near the point nor lags far behind. The
// followed player is set by the vehicle's creator through the spawn
// request's parameter 0. Actor kinds hold it by value, so its size is part
// of their pool's block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_behavior_base.h"

inline constexpr uint32_t kFunnelMovingAcross = 0x1;
inline constexpr uint32_t kFunnelMovingUp = 0x2;
inline constexpr uint32_t kFunnelFormationTaken = 0x8;
inline constexpr uint32_t kFunnelPlayerInFormation = 0x10;

class CActModuleBehaviorVehicleFunnel : public CActModuleBehaviorBase {
 public:
  CActModuleBehaviorVehicleFunnel() = default;
  ~CActModuleBehaviorVehicleFunnel() override;
  void Reset() override { followedPlayer = -1; }  // 2
  void Think() override;
  // Its state bits are the follow flags; its goal the formation point.
  uint32_t GetStateWord() override { return followFlags; }
  const hxgl::S_VECTOR4* GetGoalPoint() override { return &formationPoint; }

  // 0x1 moving horizontally, 0x2 moving vertically, 0x8 formation point
  // taken, 0x10 the followed player answers event 21.
  uint32_t followFlags = 0;
  int32_t followedPlayer = -1;  // player 0 or 1
  hxgl::S_VECTOR4 formationPoint{0.0f, 0.0f, 0.0f, 1.0f};
};
