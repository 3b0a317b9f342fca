/*
 * Builds a rotation matrix for row vectors from an axis and the angle's sine and cosine; the axis
 * must not be zero.
 */
#include "engine/effect/axis_angle_matrix.h"

#include <cmath>

namespace hxgl {

S_MATRIX44* AxisAngleMatrix(S_MATRIX44* out, const S_VECTOR4* axis, float s, float c) {
  float x = axis->x, y = axis->y, z = axis->z;
  const float l = x * x + y * y + z * z;
  // An axis already close to unit length skips the square root and division.
  if (!(l >= 0.9999881f && l <= 1.0000119f)) {
    const float r = 1.0f / std::sqrt(l);
    x *= r;
    y *= r;
    z *= r;
  }
  const float t = 1.0f - c;
  *out = {{{c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0.0f},
           {t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0.0f},
           {t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
  return out;
}

}  // namespace hxgl
