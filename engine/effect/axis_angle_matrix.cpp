#include "engine/effect/axis_angle_matrix.h"

#include <cmath>

namespace hxgl {

S_MATRIX44* AxisAngleMatrix(S_MATRIX44* out, const S_VECTOR4* axis, float s, float c) {
  float x = axis->x;
  float y = axis->y;
  float z = axis->z;
  const float l = x * x + y * y + z * z;
  if (!(l >= 0.9999881f && l <= 1.0000119f)) {
    const float k = 1.0f / std::sqrt(l);
    x *= k;
    y *= k;
    z *= k;
  }
  const float t = 1.0f - c;
  const float txy = t * x * y;
  const float txz = t * x * z;
  const float tyz = t * y * z;
  const float r[16] = {c + t * x * x, txy + s * z,   txz - s * y,   0.0f,  //
                       txy - s * z,   c + t * y * y, tyz + s * x,   0.0f,  //
                       txz + s * y,   tyz - s * x,   c + t * z * z, 0.0f,  //
                       0.0f,          0.0f,          0.0f,          1.0f};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out->m[i][j] = r[i * 4 + j];
  }
  return out;
}

}  // namespace hxgl
