/*
 * Turns a view-projection matrix into six outward planes, then rejects boxes against them or
 * rebuilds the frustum's corners. ExtractFrustumPlanes fills the planes and PrepareSignBits
 * derives the signs that TestBox reads, so both must run in that order before a box test.
 * GetCorners and GetBox need the planes alone.
 */
#include "engine/collision/frustum.h"

#include <cfloat>
#include <cmath>

#include "engine/collision/pairs/geometry.h"
#include "pf/dx.h"

namespace hxgl {

void ExtractFrustumPlanes(const S_MATRIX44* m, Frustum* out) {
  // Column c of M as a plane: (M[0][c], M[1][c], M[2][c], M[3][c]).
  auto column = [m](int32_t c) { return S_VECTOR4{m->m[0][c], m->m[1][c], m->m[2][c], m->m[3][c]}; };
  const S_VECTOR4 c3 = column(3);
  for (int32_t axis = 0; axis < 3; ++axis) {
    const S_VECTOR4 c = column(axis);
    // A point is on the inner side of the low plane when c.p + c3.p >= 0; negating both gives a
    // value <= 0 inside. The high side, c.p <= c3.p, already has that form.
    out->planes[2 * axis] = {-(c.x + c3.x), -(c.y + c3.y), -(c.z + c3.z), -(c.w + c3.w)};
    out->planes[2 * axis + 1] = {c.x - c3.x, c.y - c3.y, c.z - c3.z, c.w - c3.w};
  }
  for (S_VECTOR4& p : out->planes) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    p = {p.x / length, p.y / length, p.z / length, p.w / length};
  }
}

void Frustum::PrepareSignBits() {
  for (int32_t k = 0; k < 6; ++k) {
    signs[k][0] = planes[k].x < 0.0f ? 1 : 0;
    signs[k][1] = planes[k].y < 0.0f ? 1 : 0;
    signs[k][2] = planes[k].z < 0.0f ? 1 : 0;
  }
}

bool Frustum::TestBox(const S_CE_AABB* box) const {
  for (int32_t k = 0; k < 6; ++k) {
    const S_VECTOR4& p = planes[k];
    // Takes per axis the coordinate that makes n.p smallest. With normal (1, 0, 0) and d = -10, a
    // box starting at x = 10 gives 0 and is rejected, so merely touching a plane counts as
    // outside.
    const float x = signs[k][0] != 0 ? box->max.x : box->min.x;
    const float y = signs[k][1] != 0 ? box->max.y : box->min.y;
    const float z = signs[k][2] != 0 ? box->max.z : box->min.z;
    if (p.x * x + p.y * y + p.z * z + p.w >= 0.0f) return false;
  }
  return true;
}

bool Frustum::GetCorners(S_VECTOR4 out[8]) const {
  static constexpr int32_t kMeet[8][3] = {{4, 0, 3}, {4, 1, 3}, {5, 1, 3}, {5, 0, 3},
                                          {4, 0, 2}, {4, 1, 2}, {5, 1, 2}, {5, 0, 2}};
  for (int32_t k = 0; k < 8; ++k) {
    // Rows are the three normals: N p = -d, so p = N^-1 (-d).
    pf::dx::Matrix n = {};
    for (int32_t r = 0; r < 3; ++r) {
      const S_VECTOR4& plane = planes[kMeet[k][r]];
      n.m[r][0] = plane.x;
      n.m[r][1] = plane.y;
      n.m[r][2] = plane.z;
    }
    // With this 1 the 4x4 matrix is invertible exactly when the three normals are independent.
    n.m[3][3] = 1.0f;
    pf::dx::Matrix inverse;
    if (pf::dx::MatrixInverse(&inverse, nullptr, &n) == nullptr) return false;
    const float d[3] = {-planes[kMeet[k][0]].w, -planes[kMeet[k][1]].w, -planes[kMeet[k][2]].w};
    float p[3];
    for (int32_t r = 0; r < 3; ++r) {
      p[r] = inverse.m[r][0] * d[0] + inverse.m[r][1] * d[1] + inverse.m[r][2] * d[2];
    }
    out[k] = {p[0], p[1], p[2], 1.0f};
  }
  return true;
}

bool Frustum::GetBox(S_CE_AABB* out) const {
  S_VECTOR4 corners[8];
  // On failure out stays untouched.
  if (!GetCorners(corners)) return false;
  S_VECTOR4 max = corners[0];
  S_VECTOR4 min = corners[0];
  for (const S_VECTOR4& c : corners) {
    max = {std::fmax(max.x, c.x), std::fmax(max.y, c.y), std::fmax(max.z, c.z), 0.0f};
    min = {std::fmin(min.x, c.x), std::fmin(min.y, c.y), std::fmin(min.z, c.z), 0.0f};
  }
  out->max = max;
  out->min = min;
  SeparateBoxCorners(out);
  return true;
}

}  // namespace hxgl
