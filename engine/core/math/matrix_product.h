#pragma once
// The full 4 x 4 product (row vectors: a is applied first), through the
// platform's one matrix product so that every caller rounds alike.

#include <cstring>

#include "engine/core/math/matrix44.h"
#include "pf/dx.h"

namespace hxgl {

inline void MatrixProduct(S_MATRIX44* out, const S_MATRIX44* a, const S_MATRIX44* b) {
  static_assert(sizeof(pf::dx::Matrix) == sizeof(S_MATRIX44));
  pf::dx::Matrix x, y, r;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  pf::dx::MatrixMultiply(&r, &x, &y);
  std::memcpy(out, &r, sizeof r);
}

// The same product as a value, for chains of placements.
inline S_MATRIX44 MatrixProductOf(const S_MATRIX44& a, const S_MATRIX44& b) {
  S_MATRIX44 out;
  MatrixProduct(&out, &a, &b);
  return out;
}

// The affine inverse (matrix44.h) as a value; the identity for a singular
// 3x3, so that a chain never carries an unset matrix on.
inline S_MATRIX44 MatrixInverseAffineOf(const S_MATRIX44& m) {
  S_MATRIX44 out = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  MatrixInverseAffine(&m, &out);
  return out;
}

}  // namespace hxgl
