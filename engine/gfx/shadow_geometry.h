#pragma once
// Geometry the shadow mappers fit their light matrices with: frusta, the
// light's look-at, bounds, the orthographic crop, the perspective of an
// extent, sphere tests and polygon clipping. Row vectors, as everywhere in
// the engine (v * M).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

inline constexpr float kShadowEpsilon = 1.1920929e-05f;
// |light . up| inside this band counts as vertical.
inline constexpr float kVerticalLow = 0.9988079f;
inline constexpr float kVerticalHigh = 1.0011921f;

// A frustum: eight corners (near plane first, then far; each plane in the
// order -x-y, +x-y, -x+y, +x+y) and six inward planes (a, b, c, d with
// a x + b y + c z + d >= 0 inside): near, far, left, right, bottom, top.
struct S_SHADOW_FRUSTUM {
  S_VECTOR4 corners[8];
  S_VECTOR4 planes[6];
};

void BuildFrustum(S_SHADOW_FRUSTUM* out, const S_VECTOR4& position, const S_VECTOR4& direction,
                  const S_VECTOR4& up, const S_VECTOR4& right, float nearDistance, float farDistance,
                  float tanX, float tanY);
// The same from an eye, a target and the field of view (radians) with the
// aspect ratio; the up vector is (0, 1, 0) unless the view is vertical.
void BuildCameraFrustum(S_SHADOW_FRUSTUM* out, const S_VECTOR4& eye, const S_VECTOR4& target, float fov,
                        float aspect, float nearDistance, float farDistance);

// (0, 1, 0), or (0, 0, 1) when `direction` is within the vertical band.
S_VECTOR4 LightUpVector(const S_VECTOR4& direction);
// A right-handed look-at: the view looks from `eye` along `forward` (-z
// in view space), with `up` as near to +y as the forward axis allows.
S_MATRIX44* LookAtRH(S_MATRIX44* out, const S_VECTOR4& eye, const S_VECTOR4& forward, const S_VECTOR4& up);
// The light-space view of the cascades: +z along `forward` (depth grows away
// from the light), +y as near to `up` as the forward axis allows.
S_MATRIX44* LookAtLH(S_MATRIX44* out, const S_VECTOR4& eye, const S_VECTOR4& forward, const S_VECTOR4& up);

// The general inverse (cofactors); false for a singular matrix, `out`
// untouched.
bool MatrixInverseFull(S_MATRIX44* out, const S_MATRIX44& m);

// Light-space bounds: minimum/maximum of points, each point through `m`
// (w divided out when it is not 1).
void ResetBounds(S_VECTOR4* lo, S_VECTOR4* hi);
void GrowBounds(S_VECTOR4* lo, S_VECTOR4* hi, const S_VECTOR4& p);
void GrowBoundsTransformed(S_VECTOR4* lo, S_VECTOR4* hi, const S_MATRIX44& m, const S_VECTOR4* points,
                           uint32_t count);
// The eight corners of the unit box [-1, 1]^3 through `m`.
void UnitBoxCorners(const S_MATRIX44& m, S_VECTOR4 corners[8]);
// Half extent of an object's unit box under its world matrix: per axis the
// sum of the absolute components of the three axis rows.
S_VECTOR4 OrientedBoxExtent(const S_MATRIX44& world);

// Maps x0..x1 to 1..-1 (x mirrored), y0..y1 to -1..1 and z0..z1 to 0..1.
// False (nothing built) when the x or y extent is within the epsilon of
// zero; a depth extent within it is taken as 0.01.
bool OrthographicCrop(S_MATRIX44* out, const S_VECTOR4& lo, const S_VECTOR4& hi);
// The projection of an extent {x half-tangent, y half-tangent, near, far}:
// x and y to -1..1 at the half-tangents, depth near..far to 0..1 (looking
// down -z). The aspect x / y is 1 when y is within the epsilon of zero.
void PerspectiveFromExtent(S_MATRIX44* out, const S_VECTOR4& extent);

// Whether a sphere lies at least partly inside the frustum's planes.
bool SphereInFrustum(const S_SHADOW_FRUSTUM& frustum, const S_VECTOR4& centre, float radius);
// Whether a sphere reaches into a cone (apex, unit axis, cosine of the
// half angle).
bool SphereInCone(const S_VECTOR4& apex, const S_VECTOR4& axis, float cosHalfAngle, const S_VECTOR4& centre,
                  float radius);

// Clips a convex polygon against the plane (keeps the side where the plane
// is >= 0); returns the new vertex count (at most count + 1, written to
// `out`, which must not alias `in`).
uint32_t ClipPolygonToPlane(const S_VECTOR4* in, uint32_t count, const S_VECTOR4& plane, S_VECTOR4* out);
// Clips a convex polygon of at most 8 vertices against an axis-aligned box;
// returns the vertex count left in `polygon` (room for 14).
uint32_t ClipPolygonToBox(S_VECTOR4* polygon, uint32_t count, const S_VECTOR4& lo, const S_VECTOR4& hi);

}  // namespace hxgl
