/*
 * Keeps an actor's ground data current, either by asking the stage or by carrying the last answer
 * forward. Update runs the full query once the position leaves a small box around the last query
 * point, then derives tilt and slope from the new normal. MoveAlongSlope extrapolates from that
 * stored normal, so its result is only as good as the last full query.
 */
#include "game/actor/position/act_func_position_height.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

// Normals this close to straight up count as flat ground, which keeps the
// angle functions away from the edges of acos and atan2.
bool IsFlat(const hxgl::S_VECTOR4& normal) { return normal.y >= 0.9999881f && normal.y <= 1.0000119f; }

}  // namespace

void CActFuncPositionHeight::Update(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* rotation, float lift,
                                    float dy) {
  Updated = 1;
  const float x = position->x;
  const float z = position->z;
  // The box is centred on the last full query, not the last call, so small steps add up until they
  // leave it. Inside it the normal, tilt, slope and other heights stay as they were.
  if (x >= LastQueryX - 0.1f && x <= LastQueryX + 0.1f && z >= LastQueryZ - 0.1f && z <= LastQueryZ + 0.1f) {
    GroundHeight += dy;
    return;
  }
  LastQueryX = x;
  LastQueryZ = z;
  const ActorServices& stage = GetActorServices();
  TopHeight = stage.topCollisionHeightAt(position);
  hxgl::S_VECTOR4 probe = *position;
  probe.y = std::fmin(position->y + lift, TopHeight);
  GroundHeight = stage.groundHeightAt(&probe, &GroundNormal, &GroundSurfaceId);
  GridHeight = stage.stageGridHeightAt(position);
  // Tilt and slope both read GroundNormal, so they must follow the ground query that fills it.
  ComputeGroundTilt();
  SlopeAlongFacing = ComputeSlopeAlongFacing(rotation->y);
}

void CActFuncPositionHeight::MoveAlongSlope(float yaw, float distance, float dy) {
  Updated = 0;
  if (std::fabs(distance) > 1.1920929e-5f) {
    SlopeAlongFacing = ComputeSlopeAlongFacing(yaw);
    // A distance of 2 up a 30 degree slope raises the ground by about 1.15.
    GroundHeight += dy + distance * std::tan(SlopeAlongFacing);
  } else {
    GroundHeight += dy;
  }
}

float CActFuncPositionHeight::ComputeSlopeAlongFacing(float yaw) const {
  if (IsFlat(GroundNormal)) return 0.0f;
  const float dot = GroundNormal.x * std::sin(yaw) + GroundNormal.z * std::cos(yaw);
  // A normal leaning against the facing gives a negative dot: -0.5 makes acos 120 degrees, less 90
  // is 30 degrees uphill. The clamp keeps rounding from pushing acos out of its domain.
  return WrapAngleOnce(std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot))) - hxgl::kPi * 0.5f);
}

void CActFuncPositionHeight::ComputeGroundTilt() {
  if (IsFlat(GroundNormal)) {
    GroundTilt = 0.0f;
    GroundTiltAzimuth = 0.0f;
    return;
  }
  const float nx = GroundNormal.x;
  const float nz = GroundNormal.z;
  GroundTilt = WrapAngleOnce(hxgl::kPi * 0.5f - std::atan2(GroundNormal.y, std::sqrt(nx * nx + nz * nz)));
  GroundTiltAzimuth = WrapAngleOnce(std::atan2(nx, nz));
}

bool CActFuncPositionHeight::IsSteepAngle(float angle) { return std::fabs(angle) >= hxgl::kPi * 0.5f; }

template class CActModulePositionHeightTmpl<CActModulePositionMCol>;
template class CActModulePositionHeightTmpl<CActModulePositionCol>;
template class CActModulePositionHeightTmpl<CActModulePositionTrans>;
