/*
 * Computes transforms, box records and nearest points from plain values, keeping no state between
 * calls. Functions that fill an output also return its pointer, so calls can be nested.
 * ClosestPointOnLine builds on LineParameter, while rays are cut off at their origin.
 */
#include "engine/gfx/figure_geometry.h"

namespace hxgl {

S_MATRIX44* MatrixMulTranslation(S_MATRIX44* out, const S_VECTOR4* t, const S_MATRIX44* m) {
  const float tv[3] = {t->x, t->y, t->z};
  // Built in a local so that `out` may be the same matrix as `m`.
  S_MATRIX44 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j] + tv[j] * m->m[i][3];
    r.m[i][3] = m->m[i][3];
  }
  *out = r;
  return out;
}

S_VECTOR4* BoxFromCorners(const S_VECTOR4 corners[2], S_VECTOR4 out[5]) {
  const S_VECTOR4 a = corners[0];
  const S_VECTOR4 b = corners[1];
  const S_VECTOR4 centre = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0.0f};
  out[0] = centre;
  out[1] = {1.0f, 0.0f, 0.0f, 0.0f};
  out[2] = {0.0f, 1.0f, 0.0f, 0.0f};
  out[3] = {0.0f, 0.0f, 1.0f, 0.0f};
  // Corners (0, 0, 0) and (4, 2, 6) give centre (2, 1, 3) and offset (-2, -1, -3).
  out[4] = {a.x - centre.x, a.y - centre.y, a.z - centre.z, 0.0f};
  return out;
}

// `up` and `forward` must not be parallel, or their cross product is zero and gives row 0 no
// direction.
S_MATRIX44* MakeBasisMatrix(const S_VECTOR4* up, const S_VECTOR4* forward,
                            const S_VECTOR4* position, S_MATRIX44* out) {
  S_VECTOR4 row0;
  S_VECTOR4 row1;
  Vec3Cross(&row0, up, forward);
  Vec3NormalizeInPlace(&row0);
  row0.w = 0.0f;
  Vec3Cross(&row1, forward, &row0);
  Vec3NormalizeInPlace(&row1);
  row1.w = 0.0f;
  const S_VECTOR4 rows[4] = {row0, row1, *forward, *position};
  for (int i = 0; i < 4; ++i) {
    out->m[i][0] = rows[i].x;
    out->m[i][1] = rows[i].y;
    out->m[i][2] = rows[i].z;
    out->m[i][3] = rows[i].w;
  }
  return out;
}

S_VECTOR4* TransformRay(const S_MATRIX44* m, S_VECTOR4 ray[2]) {
  S_VECTOR4 origin = ray[0];
  S_VECTOR4 direction = ray[1];
  origin.w = 1.0f;
  direction.w = 0.0f;
  Vec4Transform(&ray[0], m, &origin);
  Vec4Transform(&ray[1], m, &direction);
  // A scale in `m` changes the direction's length, and ClosestPointOnRay needs a unit direction
  // for its t to be a distance.
  Vec3NormalizeInPlace(&ray[1]);
  return ray;
}

S_VECTOR4* ClosestPointOnRay(const S_VECTOR4 ray[2], const S_VECTOR4* point, S_VECTOR4* out) {
  S_VECTOR4 d;
  Vec4Sub(&d, point, &ray[0]);
  const float t = Vec3Dot(&d, &ray[1]);
  if (t <= 0.0f) {
    *out = ray[0];
    return out;
  }
  return Vec4MulAdd(out, &ray[0], &ray[1], t);
}

// With a = (0, 0, 0), b = (4, 0, 0) and point (6, 1, 0), t is 24 / 16 = 1.5, which lies beyond b.
float LineParameter(const S_VECTOR4 segment[2], const S_VECTOR4* point) {
  S_VECTOR4 ab;
  S_VECTOR4 ap;
  Vec4Sub(&ab, &segment[1], &segment[0]);
  Vec4Sub(&ap, point, &segment[0]);
  // A segment of no length is its start point.
  const float squared = Vec3Dot(&ab, &ab);
  return squared == 0.0f ? 0.0f : Vec3Dot(&ap, &ab) / squared;
}

S_VECTOR4* ClosestPointOnLine(const S_VECTOR4 segment[2], const S_VECTOR4* point, S_VECTOR4* out) {
  S_VECTOR4 ab;
  Vec4Sub(&ab, &segment[1], &segment[0]);
  return Vec4MulAdd(out, &segment[0], &ab, LineParameter(segment, point));
}

}  // namespace hxgl
