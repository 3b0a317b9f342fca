#pragma once
// CActModuleEffectObject: the effect module of flying and stage objects
// (arrows and the like). An object runs at most one effect of its own,
// started from its motion and carried along with it, and splashes where it
// falls into water. Actor kinds hold it by value, so its size is part of
// their pool's block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_effect_base.h"

class CActModulePositionBase;

inline constexpr int32_t kObjectSplashEffect = 221;

class CActModuleEffectObject : public CActModuleEffectBase {
 public:
  CActModuleEffectObject() = default;
  ~CActModuleEffectObject() override;

  // 2. The running effect stops (fading), then the base's stop.
  void Stop() override;
  // 3. The running effect follows the object's position and angles.
  void Update() override;

  // Starts effect `effectNumber` for the object at `position`'s place and
  // angles with `scale`; the running effect id becomes the number, and -1
  // starts nothing. `attach` 0..7 is kept with the running effect. The
  // ground flag and the two values after it are the motion's and are not
  // read here.
  void StartObjectEffect(int32_t effectNumber, CActModulePositionBase* position, bool ground, int32_t, int32_t,
                         float scale, int32_t attach);
  // The running effect stops, fading out.
  void StopObjectEffect();
  // The splash of an object passing down through the water surface (the
  // stage grid height at `current`) between two frames' positions: effect
  // 221 once, at the crossing point, turned about the vertical to the
  // object's direction of travel. False when the step does not cross the
  // surface going down.
  bool PlayWaterSplash(const hxgl::S_VECTOR4& previous, const hxgl::S_VECTOR4& current);

  int32_t runningEffect = -1;
  int32_t runningAttach = -1;
};
