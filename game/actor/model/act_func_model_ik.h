#pragma once
// CActFuncModelIk: a function object that a model template inherits; it
// plants the actor's feet on the ground. The ground probe is what the
// engine's foot placement asks for each foot. The object owns one counted
// reference to the engine's IK set-up while its model is loaded.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/model/act_func_model_ik_base.h"

namespace hxgl {
class CSafeResource;
}  // namespace hxgl

class CActFuncModelIk : public CActFuncModelIkBase {
 public:
  CActFuncModelIk() = default;
  ~CActFuncModelIk() override = default;

  // Lowers the IK set-up's count by one (it destroys itself at zero) and
  // forgets it; nothing without one.
  void Release() override;

  hxgl::CSafeResource* resource = nullptr;

  // The ground under the foot at `origin`, searched downwards from 100
  // above it (the stage's ground height through the actor services). True,
  // with the foot target (x, ground, z), the up normal and the foot's
  // height above the ground in `outDistance`, when the ground lies no more
  // than `maxDistance` (the solver's step limit) above the foot; false for
  // higher ground and for an origin or limit that is not a number, so that
  // foot keeps its animated pose. `userData` is the model; the probe needs
  // nothing of it. Its form is the engine's FbIkGroundQuery.
  static bool ProbeGround(void* userData, const hxgl::S_VECTOR4* origin, const hxgl::S_VECTOR4* direction,
                          float maxDistance, float* outDistance, hxgl::S_VECTOR4* outPosition,
                          hxgl::S_VECTOR4* outNormal);
};
