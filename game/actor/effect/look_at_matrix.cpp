/*
 * Builds a placement that faces along a direction, falling back to a plain translation when the
 * direction is unusable.
 */
#include "game/actor/effect/look_at_matrix.h"

#include <cmath>

namespace {

constexpr float kNearZero = 1.1920929e-5f;

}  // namespace

bool MakeLookAtMatrix(const hxgl::S_VECTOR4* direction, const hxgl::S_VECTOR4* position, hxgl::S_MATRIX44* out) {
  const float x = direction->x;
  const float y = direction->y;
  const float z = direction->z;
  const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
  // This test also protects the division by length below from a zero or non-finite value.
  if (!finite || (std::fabs(x) <= kNearZero && std::fabs(y) <= kNearZero && std::fabs(z) <= kNearZero)) {
    const hxgl::S_VECTOR4 at{position->x, position->y, position->z, 1.0f};
    hxgl::MatrixTranslation(out, &at);
    return false;
  }
  const float length = std::sqrt(x * x + y * y + z * z);
  const hxgl::S_VECTOR4 dir{x / length, y / length, z / length, 0.0f};
  // An up axis parallel to the direction would leave the sideways axis undefined, so a
  // near-vertical direction such as (0, -1, 0) takes the x axis as up.
  const bool vertical = std::fabs(dir.y - 1.0f) <= kNearZero || std::fabs(dir.y + 1.0f) <= kNearZero;
  const hxgl::S_VECTOR4 up = vertical ? hxgl::S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f} : hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::MatrixFromDirUpPos(out, position, &up, &dir);
  return true;
}
