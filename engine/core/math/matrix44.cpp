// Matrix operations.
//
//   1. Helpers.
//   2. Builders.
//   3. Combination and modification.
//   4. Inverses.
//   5. Application and decomposition.
//   6. Euler angles from a matrix.

#include "engine/core/math/matrix44.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "pf/dx.h"

namespace hxgl {
namespace {

// --- 1. Helpers ---

constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Rx * Ry * Rz written out, one SinCos per angle.
S_MATRIX44 EulerRotation(const S_VECTOR4& angles) {
  float sx = 0, cx = 0, sy = 0, cy = 0, sz = 0, cz = 0;
  SinCos(angles.x, &sx, &cx);
  SinCos(angles.y, &sy, &cy);
  SinCos(angles.z, &sz, &cz);
  // Entry [0][2] holds the sine of y alone, row 0 otherwise carries z, and the third column
  // carries x. MatrixToEuler reads the angles back from these positions, so the two must change
  // together.
  return {{{cy * cz, cy * sz, -sy, 0.0f},
           {sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, sx * cy, 0.0f},
           {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// Ignores t.w: row 3 ends in 1 whatever the caller's vector holds, which keeps the matrix affine.
void SetTranslation(S_MATRIX44* m, const S_VECTOR4& t) {
  m->m[3][0] = t.x;
  m->m[3][1] = t.y;
  m->m[3][2] = t.z;
  m->m[3][3] = 1.0f;
}

// Multiplying whole rows is S * R for row vectors, so the scale acts along the local axes before
// the rotation. Row 3 is not touched, so a translation is never scaled here.
void ScaleRows(S_MATRIX44* m, const S_VECTOR4& s) {
  const float f[3] = {s.x, s.y, s.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m->m[r][c] = m->m[r][c] * f[r];
  }
}

pf::dx::Matrix ToDx(const S_MATRIX44& m) {
  pf::dx::Matrix d;
  static_assert(sizeof(d) == sizeof(m));
  // A byte copy, so it relies on both types keeping their elements in the same order; the assert
  // checks the size only.
  std::memcpy(&d, &m, sizeof(d));
  return d;
}

S_VECTOR4 FromDx(const pf::dx::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// The quaternion of three rotation rows (x, y, z of each).
S_VECTOR4 RowsToQuat(const S_VECTOR4& r0, const S_VECTOR4& r1, const S_VECTOR4& r2) {
  // The w members of the rows are dropped in favour of an affine fourth column, so callers may
  // pass rows with anything in w.
  const S_MATRIX44 m = {{{r0.x, r0.y, r0.z, 0.0f},
                         {r1.x, r1.y, r1.z, 0.0f},
                         {r2.x, r2.y, r2.z, 0.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}}};
  S_VECTOR4 q;
  MatrixToQuat(&q, &m);
  return q;
}

S_VECTOR4 Row(const S_MATRIX44& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

}  // namespace

// --- 2. Builders ---

S_MATRIX44* MatrixTranslation(S_MATRIX44* out, const S_VECTOR4* t) {
  S_MATRIX44 r = kIdentity;
  SetTranslation(&r, *t);
  *out = r;
  return out;
}

// A positive angle turns +Y towards +Z: a quarter turn makes row 1 (0, 0, 1).
S_MATRIX44* MatrixRotationX(S_MATRIX44* out, float a) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  *out = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
  return out;
}

S_MATRIX44* MatrixRotationY(S_MATRIX44* out, float a) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  *out = {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
  return out;
}

// A positive angle turns +X towards +Y: a quarter turn makes row 0 (0, 1, 0).
S_MATRIX44* MatrixRotationZ(S_MATRIX44* out, float a) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  *out = {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return out;
}

S_MATRIX44* MatrixFromEulerPosUnscaled(S_MATRIX44* out, const S_VECTOR4* position,
                                       const S_VECTOR4* angles) {
  S_MATRIX44 r = EulerRotation(*angles);
  SetTranslation(&r, *position);
  *out = r;
  return out;
}

S_MATRIX44* MatrixFromEulerPos(S_MATRIX44* out, const S_VECTOR4* position,
                               const S_VECTOR4* angles, const S_VECTOR4* scale) {
  S_MATRIX44 r = EulerRotation(*angles);
  ScaleRows(&r, *scale);
  SetTranslation(&r, *position);
  *out = r;
  return out;
}

// Puts into one matrix the order that TransformPointTRS applies step by step: scale, rotate,
// translate.
S_MATRIX44* MatrixFromScaleQuatTrans(S_MATRIX44* out, const S_VECTOR4* scale,
                                     const S_VECTOR4* q, const S_VECTOR4* t) {
  S_MATRIX44 r;
  QuatToMatrix(&r, q);
  ScaleRows(&r, *scale);
  SetTranslation(&r, *t);
  *out = r;
  return out;
}

S_MATRIX44* MatrixFromQuatTrans(S_MATRIX44* out, const S_VECTOR4* q, const S_VECTOR4* t) {
  S_MATRIX44 r;
  QuatToMatrix(&r, q);
  SetTranslation(&r, *t);
  *out = r;
  return out;
}

// The doubled products assume a unit q; any other length leaves rows that are not orthonormal. For
// q = (0, 0.7071, 0, 0.7071), a quarter turn about Y, yy and wy are both 1, so row 2 becomes (1,
// 0, 0), as in MatrixRotationY.
S_MATRIX44* QuatToMatrix(S_MATRIX44* out, const S_VECTOR4* q) {
  const float x2 = q->x * 2.0f;
  const float y2 = q->y * 2.0f;
  const float z2 = q->z * 2.0f;
  const float xx = q->x * x2;
  const float yy = q->y * y2;
  const float zz = q->z * z2;
  const float xy = q->y * x2;
  const float xz = q->x * z2;
  const float yz = q->z * y2;
  const float wx = q->w * x2;
  const float wy = q->w * y2;
  const float wz = q->w * z2;
  *out = {{{1.0f - yy - zz, xy + wz, xz - wy, 0.0f},
           {xy - wz, 1.0f - zz - xx, yz + wx, 0.0f},
           {xz + wy, yz - wx, 1.0f - xx - yy, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
  return out;
}

// Expects unit rows at right angles. A matrix that carries scale has to have its rows divided by
// their lengths first, as MatrixDecomposeToTransform does.
S_VECTOR4* MatrixToQuat(S_VECTOR4* out, const S_MATRIX44* m) {
  const pf::dx::Matrix d = ToDx(*m);
  pf::dx::Quaternion q;
  pf::dx::QuaternionRotationMatrix(&q, &d);
  *out = FromDx(q);
  return out;
}

S_MATRIX44* MatrixFromDirUpPos(S_MATRIX44* out, const S_VECTOR4* position,
                               const S_VECTOR4* up, const S_VECTOR4* dir) {
  S_VECTOR4 z, x, y;
  Vec3ToDirection(&z, dir);
  Vec3NormalizeW(&z, &z);
  // `up` need not be perpendicular to `dir`: it only fixes the plane, and y is rebuilt from z and
  // x. Since those two are unit length and perpendicular, y needs no normalising. With dir (0, 0,
  // 1) and up (0, 1, 0) the rows come out as the identity.
  Vec3Cross(&x, up, &z);
  Vec3NormalizeW(&x, &x);
  Vec3Cross(&y, &z, &x);
  S_MATRIX44 r = {{{x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f}, {}}};
  SetTranslation(&r, *position);
  *out = r;
  return out;
}

S_MATRIX44* MatrixFromYZRows(S_MATRIX44* out, const S_VECTOR4* y, const S_VECTOR4* z) {
  const S_VECTOR4 origin = {0.0f, 0.0f, 0.0f, 1.0f};
  // y takes the role of `up`, so when the two rows are not perpendicular z keeps its direction and
  // y is the one that gets adjusted.
  return MatrixFromDirUpPos(out, &origin, y, z);
}

S_MATRIX44* BoxToMatrix(S_MATRIX44* out, const S_BOX_BOUNDS* box) {
  const S_VECTOR4 pair[2] = {box->max, box->min};
  S_VECTOR4 h, centre;
  // max comes first in the pair so that h is the positive half-extent. For min.x = 2 and max.x =
  // 6, h.x is 2 and centre.x is 4, so the cube's -1 and 1 land on 2 and 6.
  Vec4HalfDiff(&h, pair);
  Vec4Add(&centre, &box->min, &h);
  S_MATRIX44 r = {};
  if (box->orientation == nullptr) {
    r.m[0][0] = h.x;
    r.m[1][1] = h.y;
    r.m[2][2] = h.z;
    r.m[3][0] = centre.x;
    r.m[3][1] = centre.y;
    r.m[3][2] = centre.z;
    // The corners' own w ends up here: with w = 1 in both, h.w is 0 and this entry is 1.
    r.m[3][3] = centre.w;
  } else {
    const S_MATRIX44& o = *box->orientation;
    const float f[3] = {h.x, h.y, h.z};
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 4; ++c) r.m[i][c] = o.m[i][c] * f[i];
    }
    S_VECTOR4 p;
    // The bounds are in the orientation's local space, so the centre goes through the whole
    // matrix, its translation included, while the axis rows above only take the half-extents.
    TransformPoint(&o, &centre, &p);
    r.m[3][0] = p.x;
    r.m[3][1] = p.y;
    r.m[3][2] = p.z;
    r.m[3][3] = p.w;
  }
  *out = r;
  return out;
}

// --- 3. Combination and modification ---

S_MATRIX44* MatrixMultiply3x3(S_MATRIX44* out, const S_MATRIX44* a, const S_MATRIX44* b) {
  const S_MATRIX44 la = *a;
  const S_MATRIX44 lb = *b;
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Row i of b is sent through a, so b acts first even though it is the later argument.
      r.m[i][j] = lb.m[i][0] * la.m[0][j] + lb.m[i][1] * la.m[1][j] + lb.m[i][2] * la.m[2][j];
    }
  }
  *out = r;
  return out;
}

namespace {

// m times a rotation in the plane of columns i and j: column i becomes
// ci cos - cj sin, column j becomes ci sin + cj cos, in every row.
S_MATRIX44* RotateColumnPair(S_MATRIX44* out, const S_MATRIX44* m, float a, int i, int j) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  S_MATRIX44 r = *m;
  for (auto& row : r.m) {
    // Both old values are saved first because each new column needs both of them. The loop
    // includes row 3, so the position swings about the origin as well.
    const float ci = row[i];
    const float cj = row[j];
    row[i] = ci * c - cj * s;
    row[j] = ci * s + cj * c;
  }
  *out = r;
  return out;
}

}  // namespace

S_MATRIX44* MatrixRotateX(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  return RotateColumnPair(out, m, a, 1, 2);
}

S_MATRIX44* MatrixRotateY(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  // The pair is (2, 0), not (0, 2), because Ry has its minus sign in row 0 where Rx and Rz have it
  // in the later row; swapping the two would turn the other way.
  return RotateColumnPair(out, m, a, 2, 0);
}

S_MATRIX44* MatrixRotateZ(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  return RotateColumnPair(out, m, a, 0, 1);
}

S_MATRIX44* MatrixRotateXY(S_MATRIX44* out, const S_MATRIX44* m, float a, float b) {
  S_MATRIX44 r;
  // X goes on before Y, giving m * Rx(a) * Ry(b); the other order is a different rotation.
  MatrixRotateX(&r, m, a);
  MatrixRotateY(out, &r, b);
  return out;
}

S_MATRIX44* MatrixRotateEuler(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* angles) {
  const S_MATRIX44 e = EulerRotation(*angles);
  S_MATRIX44 r = *m;
  for (auto& row : r.m) {
    // The row is overwritten in place, so its old x, y and z must be read before the inner loop
    // starts.
    const float x = row[0], y = row[1], z = row[2];
    for (int c = 0; c < 3; ++c) row[c] = x * e.m[0][c] + y * e.m[1][c] + z * e.m[2][c];
  }
  *out = r;
  return out;
}

namespace {

// Rows i and j (x, y, z) replaced by (c * row i + s * row j, c * row j - s * row i);
// the other rows copied, the fourth column made (0, 0, 0, 1).
S_MATRIX44* PreRotate(S_MATRIX44* out, const S_MATRIX44* m, int i, int j, float c, float s) {
  S_MATRIX44 r = *m;
  for (int k = 0; k < 3; ++k) {
    // Both lines read from m and write to r, so the second still sees the old row i. Row 3 is not
    // among the rows combined, which is why the position stays put.
    r.m[i][k] = c * m->m[i][k] + s * m->m[j][k];
    r.m[j][k] = c * m->m[j][k] - s * m->m[i][k];
  }
  r.m[0][3] = 0.0f;
  r.m[1][3] = 0.0f;
  r.m[2][3] = 0.0f;
  r.m[3][3] = 1.0f;
  *out = r;
  return out;
}

}  // namespace

S_MATRIX44* MatrixPreRotateX(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  // Rx has (c, s) in row 1 and (-s, c) in row 2, which is the PreRotate pattern for rows 1 and 2.
  return PreRotate(out, m, 1, 2, c, s);
}

S_MATRIX44* MatrixPreRotateY(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  // Ry * m: row 0' = c row 0 - s row 2, row 2' = s row 0 + c row 2, which is
  // the pattern above with the rows taken as (2, 0).
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  return PreRotate(out, m, 2, 0, c, s);
}

S_MATRIX44* MatrixPreRotateZ(S_MATRIX44* out, const S_MATRIX44* m, float a) {
  float s = 0, c = 0;
  SinCos(a, &s, &c);
  return PreRotate(out, m, 0, 1, c, s);
}

S_MATRIX44* MatrixScaleColumns(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* s) {
  S_MATRIX44 r = *m;
  // Unlike ScaleRows this acts after the transform, along the outer axes, and includes row 3: a
  // translation x of 5 with s.x = 2 becomes 10.
  for (auto& row : r.m) {
    row[0] = row[0] * s->x;
    row[1] = row[1] * s->y;
    row[2] = row[2] * s->z;
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixTranspose(S_MATRIX44* out, const S_MATRIX44* m) {
  // Built in a local because writing straight into an aliased `out` would overwrite entries that
  // have yet to be read.
  S_MATRIX44 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixRotationPart(S_MATRIX44* out, const S_MATRIX44* m) {
  // Nothing is normalised, so any scale or shear in the 3x3 survives alongside the rotation.
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j];
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixAffineCopy(S_MATRIX44* out, const S_MATRIX44* m) {
  S_MATRIX44 r = *m;
  r.m[0][3] = 0.0f;
  r.m[1][3] = 0.0f;
  r.m[2][3] = 0.0f;
  r.m[3][3] = 1.0f;
  *out = r;
  return out;
}

S_MATRIX44* MatrixAffineCopyTo(S_MATRIX44* out, const S_MATRIX44* m) { return MatrixAffineCopy(out, m); }

bool SetPaletteMatrix(std::span<float> registers, int32_t i, const S_MATRIX44* m) {
  constexpr size_t kFirstSlot = 16;  // 64 bytes of other constants come first
  constexpr size_t kSlotFloats = 12;
  // Tested before the cast, since a negative index would wrap to a huge unsigned one.
  if (i < 0) return false;
  const size_t start = kFirstSlot + static_cast<size_t>(i) * kSlotFloats;
  // The first test keeps the unsigned subtraction from wrapping. With 28 floats slot 0 starts at
  // 16 and just fits its 12; slot 1 starts at 28, has 0 left and is refused.
  if (start > registers.size() || registers.size() - start < kSlotFloats) return false;
  float slot[kSlotFloats];
  for (int r = 0; r < 3; ++r) {
    // Transposes as it copies: each group of four is one matrix column, with the translation
    // component last, so one dot product with (x, y, z, 1) gives one output coordinate. The fourth
    // column is dropped and is taken to be (0, 0, 0, 1).
    for (int c = 0; c < 4; ++c) slot[r * 4 + c] = m->m[c][r];
  }
  std::memcpy(registers.data() + start, slot, sizeof(slot));
  return true;
}

// --- 4. Inverses ---

namespace {

// The cofactor inverse of the upper-left 3x3; false (nothing stored) when
// the determinant is exactly 0.
bool Inverse3x3(const S_MATRIX44& m, float inv[3][3]) {
  const auto& a = m.m;
  // These three cofactors serve twice: they expand the determinant down the first column and,
  // divided by it, form the first row of the inverse. For diag(2, 4, 5) c0 is 20, det is 40 and
  // inv[0][0] is 0.5.
  const float c0 = a[1][1] * a[2][2] - a[2][1] * a[1][2];
  const float c1 = a[2][1] * a[0][2] - a[2][2] * a[0][1];
  const float c2 = a[1][2] * a[0][1] - a[1][1] * a[0][2];
  const float det = a[0][0] * c0 + a[1][0] * c1 + a[2][0] * c2;
  // Only an exact zero is refused. A tiny determinant gives very large entries, and a NaN one
  // passes the test and spreads into the result.
  if (det == 0.0f) return false;
  const float r = 1.0f / det;
  inv[0][0] = c0 * r;
  inv[0][1] = c1 * r;
  inv[0][2] = c2 * r;
  inv[1][0] = (a[2][0] * a[1][2] - a[1][0] * a[2][2]) * r;
  inv[1][1] = (a[0][0] * a[2][2] - a[2][0] * a[0][2]) * r;
  inv[1][2] = (a[1][0] * a[0][2] - a[0][0] * a[1][2]) * r;
  inv[2][0] = (a[1][0] * a[2][1] - a[2][0] * a[1][1]) * r;
  inv[2][1] = (a[2][0] * a[0][1] - a[0][0] * a[2][1]) * r;
  inv[2][2] = (a[0][0] * a[1][1] - a[1][0] * a[0][1]) * r;
  return true;
}

}  // namespace

// The input comes first and the output second, the reverse of MatrixInverseOrthonormal; two
// non-const pointers passed the wrong way round would still compile. Callers need to check for
// null.
S_MATRIX44* MatrixInverse3x3(const S_MATRIX44* m, S_MATRIX44* out) {
  float inv[3][3];
  if (!Inverse3x3(*m, inv)) return nullptr;
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = inv[i][j];
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixInverseAffine(const S_MATRIX44* m, S_MATRIX44* out) {
  float inv[3][3];
  if (!Inverse3x3(*m, inv)) return nullptr;
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = inv[i][j];
  }
  const float t[3] = {m->m[3][0], m->m[3][1], m->m[3][2]};
  for (int c = 0; c < 3; ++c) {
    // From q = p * A + t follows p = q * inv - t * inv, hence the negated product. With scale 2
    // and t.x = 6 this entry is -3: a point at 1 maps to 8, and 8 * 0.5 - 3 is 1 again.
    r.m[3][c] = -(t[0] * inv[0][c] + t[1] * inv[1][c] + t[2] * inv[2][c]);
  }
  *out = r;
  return out;
}

// The transpose is the inverse only for unit rows at right angles, and nothing here checks that.
// Scaled rows need MatrixInverseScaledRigid, sheared ones MatrixInverseAffine.
S_MATRIX44* MatrixInverseOrthonormal(S_MATRIX44* out, const S_MATRIX44* m) {
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[j][i];
    r.m[3][i] = -(m->m[3][0] * m->m[i][0] + m->m[3][1] * m->m[i][1] + m->m[3][2] * m->m[i][2]);
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixInverseScaledRigid(S_MATRIX44* out, const S_MATRIX44* m) {
  S_MATRIX44 r = kIdentity;
  for (int i = 0; i < 3; ++i) {
    // The squared length is right because the transposed row still carries its length once: a row
    // (2, 0, 0) must yield 0.5, which is 2 / 4. It also avoids a square root.
    const float squared = m->m[i][0] * m->m[i][0] + m->m[i][1] * m->m[i][1] + m->m[i][2] * m->m[i][2];
    for (int j = 0; j < 3; ++j) r.m[j][i] = m->m[i][j] / squared;
    const float d = m->m[3][0] * m->m[i][0] + m->m[3][1] * m->m[i][1] + m->m[3][2] * m->m[i][2];
    r.m[3][i] = -d / squared;
  }
  *out = r;
  return out;
}

// --- 5. Application and decomposition ---

S_VECTOR4* Vec4Transform(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v) {
  const auto& a = m->m;
  S_VECTOR4 r;
  r.x = v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + v->w * a[3][0];
  r.y = v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + v->w * a[3][1];
  r.z = v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + v->w * a[3][2];
  r.w = v->x * a[0][3] + v->y * a[1][3] + v->z * a[2][3] + v->w * a[3][3];
  *out = r;
  return out;
}

S_VECTOR4* Vec3TransformCoord(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v) {
  // There is no divide by w, and v.w weights the translation row: with v.w = 0 the translation has
  // no effect.
  return Vec4Transform(out, m, v);
}

// v.w is not read; the input counts as a point with w = 1, so the translation is always added in
// full.
S_VECTOR4* TransformPoint(const S_MATRIX44* m, const S_VECTOR4* v, S_VECTOR4* out) {
  const auto& a = m->m;
  S_VECTOR4 r;
  r.x = v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + a[3][0];
  r.y = v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + a[3][1];
  r.z = v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + a[3][2];
  r.w = 1.0f;
  *out = r;
  return out;
}

// Leaves the translation out, so it suits directions. It uses the matrix itself, so under uneven
// scale a surface normal would have to go through the inverse transpose to stay perpendicular.
S_VECTOR4* Vec3TransformNormal(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v) {
  const auto& a = m->m;
  S_VECTOR4 r;
  r.x = v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0];
  r.y = v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1];
  r.z = v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2];
  r.w = v->w;
  *out = r;
  return out;
}

S_VECTOR4* TransformPointTRS(const S_VECTOR4* p, const S_VECTOR4* t, const S_VECTOR4* q,
                             const S_VECTOR4* s, S_VECTOR4* out) {
  // The scale comes before the rotation because it is measured along the transform's local axes.
  const S_VECTOR4 scaled = {s->x * p->x, s->y * p->y, s->z * p->z, 0.0f};
  S_VECTOR4 rotated;
  QuatRotateVec3(&rotated, &scaled, q);
  *out = {t->x + rotated.x, t->y + rotated.y, t->z + rotated.z, 1.0f};
  return out;
}

void MatrixDecomposeToTransform(S_VECTOR4* translation, S_VECTOR4* rotation, S_VECTOR4* scale,
                                const S_MATRIX44* m) {
  const S_VECTOR4 rows[3] = {Row(*m, 0), Row(*m, 1), Row(*m, 2)};
  // Lengths are never negative, so a mirrored axis does not show up as a negative scale.
  S_VECTOR4 lengths = {Vec3Length(&rows[0]), Vec3Length(&rows[1]), Vec3Length(&rows[2]), 1.0f};
  S_VECTOR4 unit[3];
  const float f[3] = {lengths.x, lengths.y, lengths.z};
  for (int i = 0; i < 3; ++i) {
    // Dividing the scale out leaves the unit rows that the quaternion conversion expects: (0, 3,
    // 0) gives scale 3 and row (0, 1, 0). A zero row divides 0 by 0 and makes the rotation NaN.
    unit[i] = {rows[i].x / f[i], rows[i].y / f[i], rows[i].z / f[i], 0.0f};
  }
  const S_VECTOR4 q = RowsToQuat(unit[0], unit[1], unit[2]);
  *translation = {m->m[3][0], m->m[3][1], m->m[3][2], 0.0f};
  *scale = lengths;
  *rotation = q;
}

S_VECTOR4* PoseRowsToQuat(S_VECTOR4* q, const S_POSE_ROWS* pose) {
  const S_VECTOR4 r = RowsToQuat(pose->row[0], pose->row[1], pose->row[2]);
  // Normalising corrects the quaternion's length only. The pose rows are not divided by theirs, so
  // they must already be free of scale.
  return Vec4Normalize(q, &r);
}

S_POSE_ROWS* SetTransformRotation(const S_VECTOR4* q, S_POSE_ROWS* pose) {
  S_MATRIX44 m;
  QuatToMatrix(&m, q);
  // The w of each rotation row is set to 0, so whatever was kept there is lost.
  for (int i = 0; i < 3; ++i) pose->row[i] = {m.m[i][0], m.m[i][1], m.m[i][2], 0.0f};
  return pose;
}

// --- 6. Euler angles from a matrix ---

namespace {

// Below this (single precision 0x3F7FFF38 .. 0x3F800064) |sin y| counts as 1.
constexpr float kGimbalLow = std::bit_cast<float>(uint32_t{0x3F7FFF38});   // 0.9999881
constexpr float kGimbalHigh = std::bit_cast<float>(uint32_t{0x3F800064});  // 1.0000119
// Squared length below which a row is too short for a stable atan2.
constexpr float kShortRowSquared = std::bit_cast<float>(uint32_t{0x3A9C4000});  // 0.0011920929

bool NearZero(float v) { return -kSmallLength <= v && v <= kSmallLength; }

// Zero counts as positive and gives +pi/2.
float QuarterTurnToward(float sign_source) { return sign_source >= 0.0f ? kHalfPi : -kHalfPi; }

}  // namespace

S_VECTOR4* MatrixToEuler(S_VECTOR4* angles, const S_MATRIX44* m) {
  const auto& a = m->m;
  // Reads sin y from where EulerRotation puts -sin y, so m must be a rotation without scale. The
  // clamps below catch values that rounding has pushed just past 1, for which asin would return
  // NaN.
  float s = -a[0][2];
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const float abs_s = std::fabs(s);
  // The lower limit is reached when y is within about 0.28 degrees of a quarter turn. There cos y
  // is close to 0, and the entries that normally give x and z separately vanish.
  if (kGimbalLow <= abs_s && abs_s <= kGimbalHigh) {
    // Y is a quarter turn: X and Z turn about the same axis, so all of it is
    // put into X.
    y = QuarterTurnToward(s);
    z = 0.0f;
    // With z taken as 0, a[1][1] is cos x and -a[2][1] is sin x. At y = +pi/2, original angles x =
    // 0.5 and z = 0.2 come back as x = 0.3, z = 0, which is the same rotation.
    x = NearZero(a[1][1]) ? QuarterTurnToward(-a[2][1]) : std::atan2(-a[2][1], a[1][1]);
  } else {
    y = std::asin(s);
    // Both entries share the factor cos y, which is positive in this branch, so atan2 can cancel
    // it without changing the quadrant.
    z = NearZero(a[0][0]) ? QuarterTurnToward(a[0][1]) : std::atan2(a[0][1], a[0][0]);
    if (NearZero(a[2][2])) {
      x = QuarterTurnToward(a[1][2]);
    } else if (a[1][2] * a[1][2] + a[2][2] * a[2][2] > kShortRowSquared) {
      // The sum tested above equals cos y squared, so this direct route is taken until y comes
      // within about 2 degrees of a quarter turn.
      x = std::atan2(a[1][2], a[2][2]);
    } else {
      // Take x from the first column instead, using the y and z found.
      float sz = 0.0f, cz = 0.0f;
      SinCos(z, &sz, &cz);
      // Substituting the Euler entries turns u into k sin x and v into k cos x, with k = sin^2 z +
      // sin^2 y cos^2 z. Near a quarter turn k is close to 1, so the angle stays well defined
      // where the third column has nearly vanished.
      const float u = a[2][0] * sz + s * cz * a[1][0];
      const float v = s * cz * a[2][0] - sz * a[1][0];
      x = std::atan2(u, v);
    }
  }
  angles->x = x;
  angles->y = y;
  angles->z = z;
  return angles;
}

}  // namespace hxgl

// Gives callers outside this source file access to EulerRotation, which sits in an unnamed
// namespace.
hxgl::S_MATRIX44* MakeEulerRotationMatrix(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4* angles) {
  *out = hxgl::EulerRotation(*angles);
  return out;
}

hxgl::S_MATRIX44* MatrixRotationAxis(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4* axis, float angle) {
  const float length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
  // Written as a negated comparison so that a NaN length is caught too. Squares that overflow or
  // underflow also end here: components near 1e20 give an infinite length and those near 1e-30 a
  // zero one, and both yield the identity.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    *out = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return out;
  }
  const float x = axis->x / length;
  const float y = axis->y / length;
  const float z = axis->z / length;
  float s = 0, c = 0;
  hxgl::SinCos(angle, &s, &c);
  // The weight of the part along the axis. For the Y axis and a quarter turn t is 1, c is 0 and s
  // is 1, so row 2 becomes (1, 0, 0), in agreement with MatrixRotationY.
  const float t = 1.0f - c;
  *out = hxgl::S_MATRIX44{{{t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0},
                           {t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0},
                           {t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0},
                           {0, 0, 0, 1}}};
  return out;
}
