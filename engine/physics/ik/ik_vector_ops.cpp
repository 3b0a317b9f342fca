/*
 * Builds points, bone transforms and 4 x 4 matrices for the IK and physics code. The functions
 * share no state and return their output pointer, so calls can be nested. Results are formed in a
 * temporary before the store wherever an input may be the output.
 */
#include "engine/physics/ik/ik_vector_ops.h"

namespace hxgl {

S_VECTOR4* Vec4SetPoint(S_VECTOR4* out, float x, float y, float z) {
  *out = {x, y, z, 1.0f};
  return out;
}

S_VECTOR4* Vec4SetW1(S_VECTOR4* out, const S_VECTOR4* v) {
  *out = {v->x, v->y, v->z, 1.0f};
  return out;
}

S_VECTOR4* PointFromVec3(S_VECTOR4* out, const S_VECTOR4* v) { return Vec4SetW1(out, v); }

S_BONE_TRANSFORM* NodeToTransform(S_BONE_TRANSFORM* out, const S_VECTOR4* rotation,
                                  const S_VECTOR4* translation, const S_VECTOR4* scale) {
  const S_BONE_TRANSFORM t = {{translation->x, translation->y, translation->z, 0.0f},
                              *rotation,
                              {scale->x, scale->y, scale->z, 1.0f}};
  *out = t;
  return out;
}

S_VECTOR4* Vec4Zero(S_VECTOR4* out) {
  *out = {0.0f, 0.0f, 0.0f, 0.0f};
  return out;
}

S_MATRIX44* MatrixTransposeRotation(S_MATRIX44* out, const S_MATRIX44* m) {
  S_MATRIX44 r = *m;
  for (int i = 0; i < 3; ++i) {
    // Reads come from m and writes go to r; transposing in place would overwrite elements still to
    // be read.
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[j][i];
  }
  *out = r;
  return out;
}

S_MATRIX44* MatrixAdd3x4(S_MATRIX44* a, const S_MATRIX44* b) {
  // Row 3 is left out, so a keeps its own translation.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) a->m[i][j] += b->m[i][j];
  }
  return a;
}

S_MATRIX44* MatrixCrossProduct(S_MATRIX44* out, const S_VECTOR4* r) {
  // For r = (0, 0, 1) the first row is (0, 1, 0), so v = (1, 0, 0) maps to (0, 1, 0), which is r x
  // v.
  const S_VECTOR4 v = *r;
  *out = {{{0.0f, v.z, -v.y, 0.0f},
           {-v.z, 0.0f, v.x, 0.0f},
           {v.y, -v.x, 0.0f, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
  return out;
}

S_MATRIX44* MatrixScaleRows(S_MATRIX44* out, const S_MATRIX44* m, const S_VECTOR4* s) {
  const float scale[3] = {s->x, s->y, s->z};
  S_MATRIX44 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[i][j] * scale[i];
  }
  // Row 3 is not taken from m, so a translation held there is dropped.
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  r.m[3][3] = 1.0f;
  *out = r;
  return out;
}

}  // namespace hxgl
