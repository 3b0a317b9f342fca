#pragma once
// The rotation by an angle about an axis, given by the angle's sine and
// cosine; an axis that is not of unit length (within 1.2e-5 of its square)
// is normalised first. Row-vector convention: v * R turns v.

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

S_MATRIX44* AxisAngleMatrix(S_MATRIX44* out, const S_VECTOR4* axis, float s, float c);

}  // namespace hxgl
