/*
 * Turns sky settings into engine state: a sun rotation built from a tilt and a combined hour and
 * day turn, and a cloud grid centred on a point with its curvature derived from its radius. The
 * shader creators turn away an empty blob before asking for the graphics device.
 */
#include "game/render/deferred/sky_and_clouds.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/nature/cloud_plane.h"
#include "engine/scene/nature/cloud_plane_shader.h"
#include "engine/scene/nature/sky_plane.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "engine/scene/nature/star_shader.h"

namespace {

// The single-precision constants the sky's turn is reckoned with.
constexpr float kSkyHalfPi = 1.5707963705062866f;
constexpr float kSkyDegree = 0.01745329238474369f;
constexpr float kSkyFirstHour = 9.7f;
constexpr float kSkyDegreesPerHour = 30.0f;

}  // namespace

void ComputeSunRotation(hxgl::S_MATRIX44* out, float a, float b, float c) {
  if (out == nullptr) return;
  // Brings the upper half of the cycle to the equivalent negative turn: 0.75 becomes -0.25, or -90
  // degrees instead of 270.
  if (c > 0.5f) c -= 1.0f;
  const hxgl::S_VECTOR4 tiltAngles{a - kSkyHalfPi, 0.0f, 0.0f, 0.0f};
  hxgl::S_MATRIX44 tilt;
  MakeEulerRotationMatrix(&tilt, &tiltAngles);
  // At 30 degrees per hour, b = 12.7 is 3 hours past the zero point and gives 90 degrees, about
  // 1.571 radians.
  const float hour = (b - kSkyFirstHour) * kSkyDegreesPerHour * kSkyDegree;
  const float day = c * 2.0f * 180.0f * kSkyDegree;
  const hxgl::S_VECTOR4 turnAngles{0.0f, -(hour + day), 0.0f, 0.0f};
  hxgl::S_MATRIX44 turn;
  MakeEulerRotationMatrix(&turn, &turnAngles);
  // Row vectors: turn first, then tilt.
  hxgl::MatrixMultiply3x3(out, &tilt, &turn);
}

void PlaceCloudPlane(hxgl::CCloudPlane* plane, const float centre[4]) {
  if (plane == nullptr || centre == nullptr) return;
  const hxgl::CloudPlaneParams& p = plane->GetParams();
  const float g = p.radius;
  // Written as a negated test so that NaN is rejected too; the radius is a divisor below.
  if (!(g > 0.0f)) return;
  // Steps back half the grid's extent: 16 columns of 100 around x = 0 start at -800.
  plane->SetGridOrigin(centre[0] - static_cast<float>(p.columns) * p.scaleX * 0.5f,
                       centre[2] - static_cast<float>(p.rows) * p.scaleY * 0.5f);
  const float h = g * 0.12f;
  // With a radius of 1000 and a centre height of 0, h is 120, curvature1 is 120 and curvature2 is
  // -0.0001.
  plane->curvature1 = centre[1] + h;
  plane->curvature2 = -((centre[1] / h + 1.0f) * (0.1f / g));
}

hxgl::CShader* CreateSkyPlaneShader(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  return hxgl::CreateSkyPlane(bytes, size, hxgl::GetGraphicsDevice(), false);
}

hxgl::CShader* CreateStarShader(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  return hxgl::CreateStarShader(bytes, size, hxgl::GetGraphicsDevice(), false, hxgl::kSkyPlanetRadius,
                                hxgl::kSkyAtmosphereThickness);
}

hxgl::CShader* CreateCloudPlaneShader(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  return hxgl::CreateCloudPlaneShader(bytes, size, hxgl::GetGraphicsDevice(), false);
}
