#pragma once
// hxgl::S_MATRIX44 and the matrix operations.
//
//   1. The record.
//   2. Builders.
//   3. Combination and modification.
//   4. Inverses.
//   5. Application and decomposition.
//
// Row-major, used with row vectors: v is transformed as v * M, rows 0..2 are
// the images of the X, Y and Z axes and row 3 is the translation; v * A * B
// applies A first. The rotation builders follow the D3DX formulas (a
// positive angle about Y turns +Z towards +X) and take their sines and
// cosines from hxgl::SinCos. Outputs may alias inputs everywhere.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. The record ---

// m[r][c] at position 4r + c.
struct alignas(16) S_MATRIX44 {
  float m[4][4];
};

// Row i of m as a vector, and row i of m set from v.
inline S_VECTOR4 MatrixRow(const S_MATRIX44& m, uint32_t i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }
inline void SetMatrixRow(S_MATRIX44* m, uint32_t i, const S_VECTOR4& v) {
  m->m[i][0] = v.x;
  m->m[i][1] = v.y;
  m->m[i][2] = v.z;
  m->m[i][3] = v.w;
}
static_assert(sizeof(S_MATRIX44) == 64);
static_assert(alignof(S_MATRIX44) == 16);

// --- 2. Builders ---
// All produce affine matrices with the fourth column (0, 0, 0, 1).

// Identity with row 3 = (t.x, t.y, t.z, 1).
S_MATRIX44* MatrixTranslation(S_MATRIX44* out, const S_VECTOR4* t);
S_MATRIX44* MatrixRotationX(S_MATRIX44* out, float a);
S_MATRIX44* MatrixRotationY(S_MATRIX44* out, float a);
S_MATRIX44* MatrixRotationZ(S_MATRIX44* out, float a);
// Rx(angles.x) * Ry(angles.y) * Rz(angles.z) with the translation at
// `position`.
S_MATRIX44* MatrixFromEulerPosUnscaled(S_MATRIX44* out, const S_VECTOR4* position,
                                       const S_VECTOR4* angles);
// The same with row i multiplied by scale component i.
S_MATRIX44* MatrixFromEulerPos(S_MATRIX44* out, const S_VECTOR4* position,
                               const S_VECTOR4* angles, const S_VECTOR4* scale);
// Rotation of q with row i multiplied by scale component i, row 3 = t.
S_MATRIX44* MatrixFromScaleQuatTrans(S_MATRIX44* out, const S_VECTOR4* scale,
                                     const S_VECTOR4* q, const S_VECTOR4* t);
S_MATRIX44* MatrixFromQuatTrans(S_MATRIX44* out, const S_VECTOR4* q, const S_VECTOR4* t);
// Rotation of q (not normalised first), translation 0.
S_MATRIX44* QuatToMatrix(S_MATRIX44* out, const S_VECTOR4* q);
// The quaternion of m's upper 3x3 rotation (the inverse of QuatToMatrix
// for a pure rotation); not normalised.
S_VECTOR4* MatrixToQuat(S_VECTOR4* out, const S_MATRIX44* m);
// Row 2 = dir normalised, row 0 = up x row 2 normalised, row 1 = row 2 x row 0,
// row 3 = position. A zero direction, or up parallel to it, gives
// non-finite rows.
S_MATRIX44* MatrixFromDirUpPos(S_MATRIX44* out, const S_VECTOR4* position,
                               const S_VECTOR4* up, const S_VECTOR4* dir);
// An orthonormal rotation from a matrix's y and z rows: row 2 = z
// normalised, row 0 = y x z normalised, row 1 = row 2 x row 0;
// translation 0.
S_MATRIX44* MatrixFromYZRows(S_MATRIX44* out, const S_VECTOR4* y, const S_VECTOR4* z);
// Maps the cube [-1, 1]^3 onto the box.
S_MATRIX44* BoxToMatrix(S_MATRIX44* out, const S_BOX_BOUNDS* box);

// --- 3. Combination and modification ---

// The product b * a of the upper-left 3x3 parts (rotates by b, then by a);
// translation 0, fourth column (0, 0, 0, 1).
S_MATRIX44* MatrixMultiply3x3(S_MATRIX44* out, const S_MATRIX44* a, const S_MATRIX44* b);
// m * Rx(a) (resp. Ry, Rx * Ry, the Euler rotation): every row, the
// translation row included, is rotated; column 3 is copied.
S_MATRIX44* MatrixRotateX(S_MATRIX44* out, const S_MATRIX44* m, float a);
S_MATRIX44* MatrixRotateY(S_MATRIX44* out, const S_MATRIX44* m, float a);
S_MATRIX44* MatrixRotateZ(S_MATRIX44* out, const S_MATRIX44* m, float a);
S_MATRIX44* MatrixRotateXY(S_MATRIX44* out, const S_MATRIX44* m, float a, float b);
S_MATRIX44* MatrixRotateEuler(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* angles);
// Rx(a) * m (resp. Ry, Rz): rotates the axis rows in the matrix's own frame;
// the translation is kept and the fourth column becomes (0, 0, 0, 1).
S_MATRIX44* MatrixPreRotateX(S_MATRIX44* out, const S_MATRIX44* m, float a);
S_MATRIX44* MatrixPreRotateY(S_MATRIX44* out, const S_MATRIX44* m, float a);
S_MATRIX44* MatrixPreRotateZ(S_MATRIX44* out, const S_MATRIX44* m, float a);
// m * diag(s.x, s.y, s.z, 1): columns 0..2 of every row scaled.
S_MATRIX44* MatrixScaleColumns(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* s);
S_MATRIX44* MatrixTranspose(S_MATRIX44* out, const S_MATRIX44* m);
// Upper-left 3x3 of m; fourth column and translation cleared, m[3][3] = 1.
S_MATRIX44* MatrixRotationPart(S_MATRIX44* out, const S_MATRIX44* m);
// m with its fourth column forced to (0, 0, 0, 1).
S_MATRIX44* MatrixAffineCopy(S_MATRIX44* out, const S_MATRIX44* m);
S_MATRIX44* MatrixAffineCopyTo(S_MATRIX44* out, const S_MATRIX44* m);

// Palette slots as vertex shaders read them: three rows of four floats per
// bone (the first three columns of the matrix), slot i starting 16 + 12i
// floats (64 + 48i bytes) into the register storage. Returns false and
// writes nothing when slot i does not lie inside `registers`.
bool SetPaletteMatrix(std::span<float> registers, int32_t i, const S_MATRIX44* m);

// --- 4. Inverses ---

// Inverse of the upper-left 3x3 by cofactors, translation and fourth column
// cleared, m[3][3] = 1. A determinant of exactly 0 returns null and leaves
// `out` untouched; a nearly singular matrix is inverted.
S_MATRIX44* MatrixInverse3x3(const S_MATRIX44* m, S_MATRIX44* out);
// Inverse of an affine matrix: the 3x3 as above, translation -t * inverse.
// Same rule for a singular 3x3.
S_MATRIX44* MatrixInverseAffine(const S_MATRIX44* m, S_MATRIX44* out);
// Rigid inverse: the 3x3 transposed, translation.i = -(t . row i).
S_MATRIX44* MatrixInverseOrthonormal(S_MATRIX44* out, const S_MATRIX44* m);
// Inverse for orthogonal rows of any length: each row divided by its squared
// length becomes a column. A zero row gives non-finite entries.
S_MATRIX44* MatrixInverseScaledRigid(S_MATRIX44* out, const S_MATRIX44* m);

// --- 5. Application and decomposition ---

// v * M over all four components.
S_VECTOR4* Vec4Transform(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v);
// The same (v's own w is used, not 1).
S_VECTOR4* Vec3TransformCoord(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v);
// v.xyz * M3x3 + translation; w = 1.
S_VECTOR4* TransformPoint(const S_MATRIX44* m, const S_VECTOR4* v, S_VECTOR4* out);
// v.xyz * M3x3; w = v.w.
S_VECTOR4* Vec3TransformNormal(S_VECTOR4* out, const S_MATRIX44* m, const S_VECTOR4* v);
// A point through a translation-rotation-scale transform (the three members
// of a bone transform): t + rotate(s * p, q); w = 1.
S_VECTOR4* TransformPointTRS(const S_VECTOR4* p, const S_VECTOR4* t, const S_VECTOR4* q,
                             const S_VECTOR4* s, S_VECTOR4* out);
// Splits m into the three members of a bone transform: translation = row 3
// (w = 0), scale = the lengths of rows 0..2 (w = 1), rotation = the
// quaternion of the rows divided by their lengths.
void MatrixDecomposeToTransform(S_VECTOR4* translation, S_VECTOR4* rotation, S_VECTOR4* scale,
                                const S_MATRIX44* m);
// The unit quaternion of a pose's rotation rows.
S_VECTOR4* PoseRowsToQuat(S_VECTOR4* q, const S_POSE_ROWS* pose);
// Writes the rows of QuatToMatrix(q) into the pose's rotation rows.
S_POSE_ROWS* SetTransformRotation(const S_VECTOR4* q, S_POSE_ROWS* pose);
// The angles (x, y, z) with m = Rx * Ry * Rz; y lies in [-pi/2, pi/2].
// angles->w is left as it was.
S_VECTOR4* MatrixToEuler(S_VECTOR4* angles, const S_MATRIX44* m);

}  // namespace hxgl

// Rx(angles.x) * Ry(angles.y) * Rz(angles.z), translation 0.
hxgl::S_MATRIX44* MakeEulerRotationMatrix(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4* angles);
// The rotation by `angle` about `axis` (normalised first), agreeing with
// RotateVectorAxisAngle for row vectors; translation 0. A zero axis gives
// the identity rather than non-finite rows.
hxgl::S_MATRIX44* MatrixRotationAxis(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4* axis, float angle);
