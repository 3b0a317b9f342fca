#pragma once
// The small vector and matrix operations the IK and physics code shares.
// Matrices are row-major 4 x 4 used with row vectors, translation in row
// 3 (see matrix44.h). Outputs come first and may alias inputs. Sums of
// vectors and rotations of a vector by a matrix's 3 x 3 are core's Vec4Add
// and Vec3TransformNormal.

#include "engine/core/math/bone_transform.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

// (x, y, z, 1).
S_VECTOR4* Vec4SetPoint(S_VECTOR4* out, float x, float y, float z);
// v with w = 1.
S_VECTOR4* Vec4SetW1(S_VECTOR4* out, const S_VECTOR4* v);
// (v.x, v.y, v.z, 1).
S_VECTOR4* PointFromVec3(S_VECTOR4* out, const S_VECTOR4* v);
// {translation with w 0, rotation, scale with w 1}.
S_BONE_TRANSFORM* NodeToTransform(S_BONE_TRANSFORM* out, const S_VECTOR4* rotation,
                                  const S_VECTOR4* translation, const S_VECTOR4* scale);
// (0, 0, 0, 0).
S_VECTOR4* Vec4Zero(S_VECTOR4* out);
// m with its upper 3 x 3 transposed; row 3 and column 3 kept.
S_MATRIX44* MatrixTransposeRotation(S_MATRIX44* out, const S_MATRIX44* m);
// a's rows 0..2 += b's rows 0..2 (12 floats), in place; returns a.
S_MATRIX44* MatrixAdd3x4(S_MATRIX44* a, const S_MATRIX44* b);
// The matrix of r x: v times it is r x v; row 3 (0, 0, 0, 1).
S_MATRIX44* MatrixCrossProduct(S_MATRIX44* out, const S_VECTOR4* r);
// Rows 0, 1, 2 of m times s.x, s.y, s.z (all four columns); row 3
// (0, 0, 0, 1).
S_MATRIX44* MatrixScaleRows(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* s);

}  // namespace hxgl
