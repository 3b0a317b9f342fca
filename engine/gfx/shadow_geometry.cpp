// Shadow-fitting geometry.

#include "engine/gfx/shadow_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/threads/shadow_cascade_set.h"

namespace hxgl {

namespace {

S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
S_VECTOR4 Scale(const S_VECTOR4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float Dot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// A zero-length vector comes back unchanged, which keeps the division finite; the callers then
// carry a zero axis on.
S_VECTOR4 Normalise(const S_VECTOR4& a) {
  const float l = std::sqrt(Dot(a, a));
  return l > 0.0f ? Scale(a, 1.0f / l) : a;
}
S_VECTOR4 Point(const S_VECTOR4& a) { return {a.x, a.y, a.z, 1.0f}; }

// The fourth component is chosen so that the plane evaluates to 0 at `point`. The normal is made
// unit length here, so PlaneDistance yields a true distance that the sphere test can compare with
// a radius.
S_VECTOR4 PlaneOf(const S_VECTOR4& normal, const S_VECTOR4& point) {
  const S_VECTOR4 n = Normalise(normal);
  return {n.x, n.y, n.z, -Dot(n, point)};
}

float PlaneDistance(const S_VECTOR4& plane, const S_VECTOR4& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

}  // namespace

// `direction`, `up` and `right` are taken as unit and mutually perpendicular; nothing here
// normalises them before the corners are placed.
void BuildFrustum(S_SHADOW_FRUSTUM* out, const S_VECTOR4& position, const S_VECTOR4& direction,
                  const S_VECTOR4& up, const S_VECTOR4& right, float nearDistance, float farDistance,
                  float tanX, float tanY) {
  const float distances[2] = {nearDistance, farDistance};
  for (int plane = 0; plane < 2; ++plane) {
    const float d = distances[plane];
    const S_VECTOR4 centre = Add(position, Scale(direction, d));
    for (int k = 0; k < 4; ++k) {
      // Bit 0 of k picks the x side and bit 1 the y side, so k = 1 is +x-y and k = 2 is -x+y. The
      // side planes below index the far corners 4 to 7 by this order.
      const float sx = (k & 1) != 0 ? 1.0f : -1.0f;
      const float sy = (k & 2) != 0 ? 1.0f : -1.0f;
      out->corners[plane * 4 + k] = Point(Add(centre, Add(Scale(right, sx * d * tanX), Scale(up, sy * d * tanY))));
    }
  }
  const S_VECTOR4* c = out->corners;
  out->planes[0] = PlaneOf(direction, Scale(Add(position, Scale(direction, nearDistance)), 1.0f));
  out->planes[1] = PlaneOf(Scale(direction, -1.0f), Add(position, Scale(direction, farDistance)));
  // Side planes through the eye and two far corners, normals inward.
  const S_VECTOR4 left = Cross(Sub(c[6], position), Sub(c[4], position));
  const S_VECTOR4 rightN = Cross(Sub(c[5], position), Sub(c[7], position));
  const S_VECTOR4 bottom = Cross(Sub(c[4], position), Sub(c[5], position));
  const S_VECTOR4 top = Cross(Sub(c[7], position), Sub(c[6], position));
  const S_VECTOR4 sides[4] = {left, rightN, bottom, top};
  const S_VECTOR4 inside = Add(position, Scale(direction, 0.5f * (nearDistance + farDistance)));
  for (int i = 0; i < 4; ++i) {
    S_VECTOR4 p = PlaneOf(sides[i], position);
    // The sign of the cross products depends on the handedness of the axes passed in. A point on
    // the view axis midway between near and far must lie inside, so a plane that is negative there
    // is turned round.
    if (PlaneDistance(p, inside) < 0.0f) p = {-p.x, -p.y, -p.z, -p.w};
    out->planes[2 + i] = p;
  }
}

void BuildCameraFrustum(S_SHADOW_FRUSTUM* out, const S_VECTOR4& eye, const S_VECTOR4& target, float fov,
                        float aspect, float nearDistance, float farDistance) {
  const S_VECTOR4 direction = Normalise(Sub(target, eye));
  const S_VECTOR4 upGuess = LightUpVector(direction);
  const S_VECTOR4 right = Normalise(Cross(direction, upGuess));
  // Both factors are unit and perpendicular, so the product needs no normalising. `fov` is the
  // vertical angle; the horizontal half-tangent is the vertical one times the aspect.
  const S_VECTOR4 up = Cross(right, direction);
  const float tanY = std::tan(fov * 0.5f);
  BuildFrustum(out, eye, direction, up, right, nearDistance, farDistance, aspect * tanY, tanY);
}

// Expects a unit direction, since the band lies around 1. The absolute value covers straight up
// and straight down: (0, -1, 0) gets the z axis, because y would be parallel to it and the
// look-at's cross product would vanish.
S_VECTOR4 LightUpVector(const S_VECTOR4& direction) {
  const float a = std::fabs(direction.y);
  if (a >= kVerticalLow && a <= kVerticalHigh) return {0.0f, 0.0f, 1.0f, 0.0f};
  return {0.0f, 1.0f, 0.0f, 0.0f};
}

S_MATRIX44* LookAtRH(S_MATRIX44* out, const S_VECTOR4& eye, const S_VECTOR4& forward, const S_VECTOR4& up) {
  // The same axes with z pointing back at the eye.
  return LookAtLH(out, eye, Scale(forward, -1.0f), up);
}

// The axes stand in the columns, so a row vector times the matrix gives its dot product with each
// axis, and the last row brings `eye` to the origin. `up` must not be parallel to `forward`, or x
// and y collapse to zero; LightUpVector picks one that suits.
S_MATRIX44* LookAtLH(S_MATRIX44* out, const S_VECTOR4& eye, const S_VECTOR4& forward, const S_VECTOR4& up) {
  const S_VECTOR4 z = Normalise(forward);
  const S_VECTOR4 x = Normalise(Cross(up, z));
  const S_VECTOR4 y = Cross(z, x);
  *out = S_MATRIX44{{{x.x, y.x, z.x, 0.0f},
                     {x.y, y.y, z.y, 0.0f},
                     {x.z, y.z, z.z, 0.0f},
                     {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f}}};
  return out;
}

// The work is done in a local array and `out` is written after the last column has succeeded, so
// `out` may be the same matrix as `m`.
bool MatrixInverseFull(S_MATRIX44* out, const S_MATRIX44& m) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  float a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m.m[r][c];
      a[r][4 + c] = r == c ? 1.0f : 0.0f;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    // Written as a negated comparison so that a NaN pivot fails along with a zero one.
    if (!(std::fabs(a[pivot][c]) > 0.0f) || !std::isfinite(a[pivot][c])) return false;
    if (pivot != c) std::swap(a[pivot], a[c]);
    const float scale = 1.0f / a[c][c];
    for (float& x : a[c]) x *= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0.0f) continue;
      // Copied before the row loop, which turns a[r][c] itself into 0 at k = c; reading it in
      // place would leave the later columns unreduced.
      const float factor = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= factor * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out->m[r][c] = a[r][4 + c];
  }
  return true;
}

// The bounds start inverted so that the first point grown replaces both ends. Until then they
// describe no box, which is why the mapper keeps a count beside them.
void ResetBounds(S_VECTOR4* lo, S_VECTOR4* hi) {
  *lo = {kShadowBoundsHuge, kShadowBoundsHuge, kShadowBoundsHuge, 1.0f};
  *hi = {-kShadowBoundsHuge, -kShadowBoundsHuge, -kShadowBoundsHuge, 1.0f};
}

// The w of `p` is not looked at, so a projected point has to be divided by its w before it comes
// here.
void GrowBounds(S_VECTOR4* lo, S_VECTOR4* hi, const S_VECTOR4& p) {
  const S_VECTOR4 q{p.x, p.y, p.z, 1.0f};
  Vec3Min(lo, lo, &q);
  Vec3Max(hi, hi, &q);
}

void GrowBoundsTransformed(S_VECTOR4* lo, S_VECTOR4* hi, const S_MATRIX44& m, const S_VECTOR4* points,
                           uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const S_VECTOR4 p{points[i].x, points[i].y, points[i].z, 1.0f};
    S_VECTOR4 q;
    Vec4Transform(&q, &m, &p);
    // A w of 1 needs no division and a w of 0 allows none; (4, 2, 1, 2) becomes (2, 1, 0.5, 1).
    if (q.w != 1.0f && q.w != 0.0f) q = {q.x / q.w, q.y / q.w, q.z / q.w, 1.0f};
    GrowBounds(lo, hi, q);
  }
}

void UnitBoxCorners(const S_MATRIX44& m, S_VECTOR4 corners[8]) {
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 is (1, -1, 1). The results keep
    // their w, so a caller with a projective matrix divides for itself.
    const S_VECTOR4 unit{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f};
    Vec4Transform(&corners[i], &m, &unit);
  }
}

// A corner of the box is the centre plus or minus each axis row, so the farthest reach along an
// axis is where all three signs agree. Rows (3, 4, 0) and (-4, 3, 0) reach 7 in both x and y. The
// translation row is left out, as it moves the centre alone.
S_VECTOR4 OrientedBoxExtent(const S_MATRIX44& world) {
  S_VECTOR4 e{0.0f, 0.0f, 0.0f, 0.0f};
  for (int r = 0; r < 3; ++r) {
    e.x += std::fabs(world.m[r][0]);
    e.y += std::fabs(world.m[r][1]);
    e.z += std::fabs(world.m[r][2]);
  }
  return e;
}

bool OrthographicCrop(S_MATRIX44* out, const S_VECTOR4& lo, const S_VECTOR4& hi) {
  const float w = hi.x - lo.x, h = hi.y - lo.y;
  // The absolute values let an inverted box through, so a box that has received no points must be
  // ruled out by its count beforehand, as Finalize does.
  if (std::fabs(w) <= kShadowEpsilon || std::fabs(h) <= kShadowEpsilon) return false;
  float d = hi.z - lo.z;
  if (std::fabs(d) <= kShadowEpsilon) d = 0.01f;
  *out = S_MATRIX44{{{-2.0f / w, 0.0f, 0.0f, 0.0f},
                     {0.0f, 2.0f / h, 0.0f, 0.0f},
                     {0.0f, 0.0f, 1.0f / d, 0.0f},
                     {(lo.x + hi.x) / w, -(lo.y + hi.y) / h, -lo.z / d, 1.0f}}};
  // For x from 2 to 6, w is 4 and the matrix gives -0.5x + 2: 2 goes to 1 and 6 to -1.
  return true;
}

// w becomes -z. With near 1 and far 5, q is -1.25: z = -1 gives 0, and z = -5 gives 5 over a w of
// 5, which is 1. Equal distances take q as -1 instead of dividing by zero.
void PerspectiveFromExtent(S_MATRIX44* out, const S_VECTOR4& extent) {
  const float tanX = extent.x, tanY = extent.y, n = extent.z, f = extent.w;
  const float aspect = std::fabs(tanY) <= kShadowEpsilon ? 1.0f : tanX / tanY;
  const float sy = std::fabs(tanY) > kShadowEpsilon ? 1.0f / tanY : 1.0f;
  const float sx = sy / aspect;
  const float q = f != n ? f / (n - f) : -1.0f;
  *out = S_MATRIX44{{{sx, 0.0f, 0.0f, 0.0f}, {0.0f, sy, 0.0f, 0.0f}, {0.0f, 0.0f, q, -1.0f}, {0.0f, 0.0f, n * q, 0.0f}}};
}

// False is certain, true is not: a sphere just outside an edge or corner can pass each plane test
// without touching the frustum.
bool SphereInFrustum(const S_SHADOW_FRUSTUM& frustum, const S_VECTOR4& centre, float radius) {
  for (const S_VECTOR4& plane : frustum.planes) {
    if (PlaneDistance(plane, centre) < -radius) return false;
  }
  return true;
}

bool SphereInCone(const S_VECTOR4& apex, const S_VECTOR4& axis, float cosHalfAngle, const S_VECTOR4& centre,
                  float radius) {
  const S_VECTOR4 v = Sub(centre, apex);
  const float along = Dot(v, axis);
  const float lengthSq = Dot(v, v);
  // The apex itself lies in the sphere, whatever way the cone points.
  if (lengthSq <= radius * radius) return true;
  const float sinHalf = std::sqrt(std::max(0.0f, 1.0f - cosHalfAngle * cosHalfAngle));
  // Rounding can push the difference slightly below 0 when the centre is on the axis; the clamp
  // keeps the root from giving NaN.
  const float across = std::sqrt(std::max(0.0f, lengthSq - along * along));
  // Distance of the centre from the cone's surface, signed (inside < 0).
  const float distance = across * cosHalfAngle - along * sinHalf;
  // With cosine 0.8 and sine 0.6, a centre 5 along and 5 across is 4 - 3 = 1 from the surface, so
  // radius 1 touches. The second test drops spheres wholly behind the apex, which a narrow cone's
  // surface distance would still accept.
  return distance <= radius && along > -radius;
}

uint32_t ClipPolygonToPlane(const S_VECTOR4* in, uint32_t count, const S_VECTOR4& plane, S_VECTOR4* out) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const S_VECTOR4& a = in[i];
    const S_VECTOR4& b = in[(i + 1) % count];
    const float da = PlaneDistance(plane, a), db = PlaneDistance(plane, b);
    // A vertex exactly on the plane counts as inside and is kept.
    if (da >= 0.0f) out[n++] = a;
    if ((da >= 0.0f) != (db >= 0.0f)) {
      // One distance is at least 0 and the other below 0, so the divisor cannot be 0. Distances 3
      // and -1 put the crossing at t = 0.75 from a to b.
      const float t = da / (da - db);
      out[n++] = Point(Add(a, Scale(Sub(b, a), t)));
    }
  }
  return n;
}

uint32_t ClipPolygonToBox(S_VECTOR4* polygon, uint32_t count, const S_VECTOR4& lo, const S_VECTOR4& hi) {
  const S_VECTOR4 planes[6] = {{1, 0, 0, -lo.x}, {-1, 0, 0, hi.x}, {0, 1, 0, -lo.y},
                               {0, -1, 0, hi.y}, {0, 0, 1, -lo.z}, {0, 0, -1, hi.z}};
  // Each of the six planes adds at most one vertex to a convex polygon: 8 + 6 = 14. The clip may
  // not write over its input, hence the copy back after each plane.
  S_VECTOR4 scratch[14];
  for (const S_VECTOR4& plane : planes) {
    if (count == 0) break;
    count = ClipPolygonToPlane(polygon, count, plane, scratch);
    for (uint32_t i = 0; i < count; ++i) polygon[i] = scratch[i];
  }
  return count;
}

}  // namespace hxgl
