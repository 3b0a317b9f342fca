#include "game/actor/model/act_func_model_ik.h"

#include <cmath>

#include "engine/core/memory/resource.h"
#include "game/actor/core/actor_services.h"

namespace {
// The search starts this far above the foot, so ground a little above an
// animated foot (a step up) is still found.
constexpr float kProbeLift = 100.0f;
}  // namespace

bool CActFuncModelIk::ProbeGround(void*, const hxgl::S_VECTOR4* origin, const hxgl::S_VECTOR4*, float maxDistance,
                                  float* outDistance, hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal) {
  if (origin == nullptr) return false;
  const float x = origin->x;
  const float y = origin->y;
  const float z = origin->z;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::isnan(maxDistance)) return false;
  const hxgl::S_VECTOR4 from{x, y + kProbeLift, z, 1.0f};
  hxgl::S_VECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t kind = -1;
  const float ground = GetActorServices().groundHeightAt(&from, &normal, &kind);
  if (!std::isfinite(ground) || ground - y > maxDistance) return false;
  if (outDistance != nullptr) *outDistance = y - ground;
  if (outPosition != nullptr) *outPosition = hxgl::S_VECTOR4{x, ground, z, 1.0f};
  if (outNormal != nullptr) *outNormal = normal;
  return true;
}

void CActFuncModelIk::Release() { ReleaseAndClear(&resource); }
