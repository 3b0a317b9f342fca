#pragma once
// IkGroundQueryFake: a stand-in for the actor's ground query of the foot
// placement. Each call is answered by the next surface of a script (round
// robin), so a test can make single queries miss; every origin and
// direction asked with is recorded.
//
// A plane (or slope) is hit along the query's line, on either side of the
// origin, when the hit lies within the maximum distance; a step is a
// plane whose point is raised by `rise` along its normal for origins at or
// beyond z = edgeZ; a wall is a level plane that reports the normal
// (1, 0, 0); a miss never hits.

#include <cmath>
#include <vector>

#include "engine/core/math/vector4.h"

namespace hxgl::test {

struct IkGroundSurface {
  enum class Kind { kPlane, kStep, kWall, kMiss };
  Kind kind = Kind::kPlane;
  S_VECTOR4 point = {0, 0, 0, 1};
  S_VECTOR4 normal = {0, 1, 0, 0};  // unit
  float edgeZ = 0.0f;
  float rise = 0.0f;

  static IkGroundSurface Plane(float height) { return {Kind::kPlane, {0, height, 0, 1}}; }
  // A plane through (0, height, 0) rising towards +X by `degrees`.
  static IkGroundSurface Slope(float height, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return {Kind::kPlane, {0, height, 0, 1}, {-std::sin(a), std::cos(a), 0, 0}};
  }
  static IkGroundSurface Step(float height, float edgeZ, float rise) {
    return {Kind::kStep, {0, height, 0, 1}, {0, 1, 0, 0}, edgeZ, rise};
  }
  static IkGroundSurface Wall(float height) { return {Kind::kWall, {0, height, 0, 1}}; }
  static IkGroundSurface Miss() { return {Kind::kMiss}; }
};

struct IkGroundQueryFake {
  std::vector<IkGroundSurface> script = {IkGroundSurface::Plane(0.0f)};
  std::vector<S_VECTOR4> origins;
  std::vector<S_VECTOR4> directions;
  std::vector<float> maxDistances;

  static bool Query(void* userData, const S_VECTOR4* origin, const S_VECTOR4* direction,
                    float maxDistance, float* outDistance, S_VECTOR4* outPosition,
                    S_VECTOR4* outNormal) {
    auto* fake = static_cast<IkGroundQueryFake*>(userData);
    const size_t call = fake->origins.size();
    fake->origins.push_back(*origin);
    fake->directions.push_back(*direction);
    fake->maxDistances.push_back(maxDistance);
    if (fake->script.empty()) return false;
    const IkGroundSurface& s = fake->script[call % fake->script.size()];
    if (s.kind == IkGroundSurface::Kind::kMiss) return false;
    S_VECTOR4 point = s.point;
    if (s.kind == IkGroundSurface::Kind::kStep && origin->z >= s.edgeZ) {
      point = {point.x + s.normal.x * s.rise, point.y + s.normal.y * s.rise,
               point.z + s.normal.z * s.rise, 1.0f};
    }
    const float along = direction->x * s.normal.x + direction->y * s.normal.y +
                        direction->z * s.normal.z;
    if (std::fabs(along) < 1e-12f) return false;
    const float k = ((point.x - origin->x) * s.normal.x + (point.y - origin->y) * s.normal.y +
                     (point.z - origin->z) * s.normal.z) /
                    along;
    const float length = std::sqrt(direction->x * direction->x + direction->y * direction->y +
                                   direction->z * direction->z);
    const float distance = std::fabs(k) * length;
    if (distance > maxDistance) return false;
    *outDistance = distance;
    *outPosition = {origin->x + k * direction->x, origin->y + k * direction->y,
                    origin->z + k * direction->z, 1.0f};
    *outNormal = s.kind == IkGroundSurface::Kind::kWall ? S_VECTOR4{1, 0, 0, 0} : s.normal;
    return true;
  }
};

}  // namespace hxgl::test
