#pragma once
// The rotation matrix about an axis for row vectors (v' = v * R), shared by
// the particle placement, the attachment transforms, the expression
// matrices and the particle rotation so that all of them round alike.

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// R about `axis` by the angle whose sine and cosine are s and c. An axis
// whose squared length lies within [0.9999881, 1.0000119] is taken as
// unit length; any other is normalised first. Row 3 and column 3 are those
// of the identity.
S_MATRIX44* AxisAngleMatrix(S_MATRIX44* out, const S_VECTOR4* axis, float s, float c);

}  // namespace hxgl
