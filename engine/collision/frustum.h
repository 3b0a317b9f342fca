#pragma once
// hxgl::Frustum: six planes of a view frustum taken from a view-projection
// matrix, normals pointing out, with the signs of each normal kept so that
// a box is tested against a plane through one corner only.
//
// A box is reported outside only when it lies wholly outside one plane;
// boxes near the frustum's edges that miss it may still be kept.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

// Plane order, in clip space (clip = p x M).
enum FRUSTUM_PLANE_ID : int32_t {
  FRUSTUM_LEFT = 0,    // x = -w
  FRUSTUM_RIGHT = 1,   // x = w
  FRUSTUM_BOTTOM = 2,  // y = -w
  FRUSTUM_TOP = 3,     // y = w
  FRUSTUM_NEAR = 4,    // z = -w
  FRUSTUM_FAR = 5,     // z = w
};

struct Frustum {
  // Normal x, y, z and d; p is inside when n.p + d <= 0.
  S_VECTOR4 planes[6];
  // Per plane: 1 where the normal's x, y or z is negative.
  uint8_t signs[6][3];

  void PrepareSignBits();
  // False as soon as the corner farthest inside one plane is on or beyond
  // it (n.corner + d >= 0).
  bool TestBox(const S_CE_AABB* box) const;
  // The eight corners, each where three planes meet: near-left-top,
  // near-right-top, far-right-top, far-left-top, then the same at the
  // bottom. False when three planes do not meet in a point.
  bool GetCorners(S_VECTOR4 out[8]) const;
  // The box around the corners, flat axes opened.
  bool GetBox(S_CE_AABB* out) const;
};

// The planes of M, each divided by the length of its normal; the sign
// bits are not prepared.
void ExtractFrustumPlanes(const S_MATRIX44* m, Frustum* out);

}  // namespace hxgl
