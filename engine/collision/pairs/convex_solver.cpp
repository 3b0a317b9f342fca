/*
 * Decides whether two convex shapes overlap, where and how deep, by looking for the origin in
 * their difference B - A. Setup must run first and fixes V0, a point inside the difference. Both
 * queries then call DiscoverPortal for a triangle V1, V2, V3 that the ray from V0 through the
 * origin crosses, and push it outwards with UpdatePortalNormal, IsRefined and ReplacePortalVertex
 * in that order. Intersect stops once the origin is known to be inside, whereas GetContact goes on
 * to the surface to measure the depth.
 */
#include "engine/collision/pairs/convex_solver.h"

#include <cmath>
#include <utility>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/core/math/shape_records.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Cross;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Sub;

// 10,000 and 100 times FLT_EPSILON.
constexpr float kStartEpsilon = 0.0011920929f;
constexpr float kNormalEpsilon = 0.000011920929f;
// The portal has stopped moving out.
constexpr float kRefineTolerance = 0.0002f;
// Where coincident centres are moved.
constexpr float kCentreOffset = 0.00001f;

// Strictly inside (-r, r) on x, y and z.
bool NearZero(const S_VECTOR4& v, float r) {
  // Comparisons with NaN are false, so a NaN vector does not count as near zero;
  // UpdatePortalNormal tests for it separately.
  return v.x > -r && v.x < r && v.y > -r && v.y < r && v.z > -r && v.z < r;
}

S_VECTOR4 Normalise(const S_VECTOR4& v) {
  return Mul(v, 1.0f / std::sqrt(Dot(v, v)));
}

}  // namespace

ISupportMapping::~ISupportMapping() = default;

void S_CE_PORTAL::SupportPoint(const S_VECTOR4& d, S_VECTOR4* v, S_VECTOR4* a, S_VECTOR4* b) const {
  const S_VECTOR4 back = Mul(d, -1.0f);
  S_VECTOR4 pa;
  S_VECTOR4 pb;
  shapeA->Support(&pa, &back);
  shapeB->Support(&pb, &d);
  *a = Direction(pa);
  *b = Direction(pb);
  *v = Sub(*b, *a);
}

void S_CE_PORTAL::Setup(const ISupportMapping* a, const ISupportMapping* b) {
  S_VECTOR4* vectors[] = {&contactA, &contactB, &V0, &V1, &V2, &V3, &V4, &centreA, &a1,
                          &a2,       &a3,       &a4, &centreB, &b1, &b2, &b3, &b4, &n};
  for (S_VECTOR4* v : vectors) v->w = 0.0f;
  shapeA = a;
  shapeB = b;
  hit = false;
  S_VECTOR4 c;
  shapeA->Centre(&c);
  centreA = Direction(c);
  shapeB->Centre(&c);
  centreB = Direction(c);
  V0 = Sub(centreB, centreA);
  // DiscoverPortal starts by normalising V0, and a zero vector would divide by zero there.
  if (NearZero(V0, kStartEpsilon)) V0 = {kCentreOffset, 0.0f, 0.0f, 0.0f};
}

bool S_CE_PORTAL::DiscoverPortal() {
  n = Normalise(Mul(V0, -1.0f));
  SupportPoint(n, &V1, &a1, &b1);
  // Even the farthest point towards the origin falls short of it, so the shapes are apart. Unit
  // spheres 3 apart on x: n = (-1, 0, 0), V1 = (2 - 1, 0, 0), product -1.
  if (Dot(V1, n) <= 0.0f) return false;

  n = Cross(V1, V0);
  if (NearZero(n, kStartEpsilon)) {
    // The origin lies on the line through V0 and V1.
    hit = true;
    return true;
  }
  n = Normalise(n);
  SupportPoint(n, &V2, &a2, &b2);
  if (Dot(V2, n) <= 0.0f) return false;

  n = Cross(Sub(V1, V0), Sub(V2, V0));
  const float side = Dot(n, V0);
  n = Normalise(n);
  // n has to point away from V0, to the origin's side. V0 = (0, 0, 1), V1 = (1, 0, -1), V2 = (0,
  // 1, -1) give the cross product (2, 2, 1) and side 1, so the vertices swap with their shape
  // points and n turns to match.
  if (side > 0.0f) {
    std::swap(V1, V2);
    std::swap(a1, a2);
    std::swap(b1, b2);
    n = Mul(n, -1.0f);
  }

  for (int32_t step = 0; step < kPortalIterationCap; ++step) {
    SupportPoint(n, &V3, &a3, &b3);
    if (Dot(V3, n) <= 0.0f) return false;
    // A negative product puts the origin outside the plane through V0, V1 and V3, so V3 replaces
    // V2; the next test does the same for V1.
    if (Dot(V0, Cross(V1, V3)) < 0.0f) {
      V2 = V3;
      a2 = a3;
      b2 = b3;
      n = Normalise(Cross(Sub(V1, V0), Sub(V3, V0)));
    } else if (Dot(V0, Cross(V3, V2)) < 0.0f) {
      V1 = V3;
      a1 = a3;
      b1 = b3;
      n = Normalise(Cross(Sub(V3, V0), Sub(V2, V0)));
    } else {
      // The ray from V0 through the origin passes through V1, V2, V3.
      return true;
    }
  }
  return true;
}

bool S_CE_PORTAL::UpdatePortalNormal() {
  n = Cross(Sub(V2, V1), Sub(V3, V1));
  if (NearZero(n, kNormalEpsilon) || std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) return false;
  n = Normalise(n);
  // The ray already crosses the portal, so a portal plane at or beyond the origin encloses it. hit
  // then stays set while the portal moves out.
  if (!hit && Dot(n, V1) >= 0.0f) hit = true;
  return true;
}

bool S_CE_PORTAL::IsRefined() {
  SupportPoint(n, &V4, &a4, &b4);
  // V1, V2 and V3 lie at one distance along n, so V3 alone measures how far V4 gets ahead.
  return Dot(V4, n) <= 0.0f || Dot(Sub(V4, V3), n) <= kRefineTolerance;
}

void S_CE_PORTAL::ReplacePortalVertex() {
  // t is normal to the plane through V0, V4 and the origin. The signs show which of the three
  // triangles round V4 the ray crosses; the vertex outside that triangle is dropped.
  const S_VECTOR4 t = Cross(V4, V0);
  S_VECTOR4* slot[3];
  if (Dot(V1, t) > 0.0f) {
    slot[0] = Dot(V2, t) > 0.0f ? &V1 : &V3;
  } else {
    slot[0] = Dot(V3, t) > 0.0f ? &V2 : &V1;
  }
  if (slot[0] == &V1) {
    slot[1] = &a1;
    slot[2] = &b1;
  } else if (slot[0] == &V2) {
    slot[1] = &a2;
    slot[2] = &b2;
  } else {
    slot[1] = &a3;
    slot[2] = &b3;
  }
  *slot[0] = V4;
  *slot[1] = a4;
  *slot[2] = b4;
}

bool S_CE_PORTAL::TestOriginInPortal() {
  S_PLANE_TRIANGLE portal;
  TriangleSetWithPlane(&portal, &V1, &V2, &V3);
  const S_VECTOR4 origin = {0.0f, 0.0f, 0.0f, 0.0f};
  if (PointInTriangle(&portal, &origin)) return true;
  // Aim the next start's ray along the portal normal.
  V0 = Mul(n, Dot(V0, n));
  // Keeps V0 = centreB - centreA for ComputeContact. V0 = (1, 2, -3) with n = (0, 0, 1) has become
  // (0, 0, -3).
  centreB = Add(centreA, V0);
  return false;
}

void S_CE_PORTAL::ComputeContact(S_VECTOR4* normalOut) {
  // Needs the V4 of the latest IsRefined. Moving A by p brings the origin on to the surface, where
  // one set of weights gives the same point on both shapes. A's points stay moved, so another
  // query needs Setup first.
  const float depth = Dot(n, V4);
  const S_VECTOR4 p = Mul(n, depth);
  centreA = Add(centreA, p);
  a1 = Add(a1, p);
  a2 = Add(a2, p);
  a3 = Add(a3, p);
  V0 = Sub(centreB, centreA);
  V1 = Sub(b1, a1);
  V2 = Sub(b2, a2);
  V3 = Sub(b3, a3);

  float w0 = Dot(Cross(V1, V2), V3);
  float w1 = Dot(Cross(V3, V2), V0);
  float w2 = Dot(Cross(V0, V1), V3);
  float w3 = Dot(Cross(V2, V1), V0);
  float s = w0 + w1 + w2 + w3;
  if (!(s > 0.0f)) {
    // The origin's weights on the portal triangle alone.
    w0 = 0.0f;
    w1 = Dot(Cross(V2, V3), n);
    w2 = Dot(Cross(V3, V1), n);
    w3 = Dot(Cross(V1, V2), n);
    s = w1 + w2 + w3;
  }
  const S_VECTOR4 sum =
      Add(Add(Mul(centreA, w0), Mul(a1, w1)), Add(Mul(a2, w2), Mul(a3, w3)));
  contactB = Mul(sum, 1.0f / s);
  contactA = Sub(contactB, p);
  if (normalOut != nullptr) *normalOut = Mul(n, -1.0f);
}

bool S_CE_PORTAL::Intersect() {
  for (int32_t start = 0; start < kPortalIterationCap; ++start) {
    hit = false;
    if (!DiscoverPortal()) return false;
    if (hit) return true;
    bool restart = false;
    for (int32_t step = 0; step < kPortalIterationCap && !restart; ++step) {
      if (!UpdatePortalNormal()) {
        restart = true;
        break;
      }
      if (hit) return true;
      if (IsRefined()) return false;
      ReplacePortalVertex();
    }
    if (!restart) return hit;
  }
  return hit;
}

bool S_CE_PORTAL::GetContact(S_VECTOR4* normalOut) {
  for (int32_t start = 0; start < kPortalIterationCap; ++start) {
    hit = false;
    if (!DiscoverPortal()) return false;
    if (hit) {
      contactA = a1;
      contactB = b1;
      if (normalOut != nullptr) {
        // n is a near-zero cross product here, so the normal comes from the points. Unit spheres
        // 1.5 apart on x give a1 = 1, b1 = 0.5 and the normal (1, 0, 0).
        const S_VECTOR4 d = Sub(a1, b1);
        const bool same = std::fabs(d.x) <= kStartEpsilon && std::fabs(d.y) <= kStartEpsilon &&
                          std::fabs(d.z) <= kStartEpsilon;
        *normalOut = same ? S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f} : Normalise(d);
      }
      return true;
    }
    bool restart = false;
    for (int32_t step = 0; step < kPortalIterationCap; ++step) {
      if (!UpdatePortalNormal()) {
        restart = true;
        break;
      }
      if (IsRefined()) {
        if (!hit) return false;
        if (TestOriginInPortal()) {
          ComputeContact(normalOut);
          return true;
        }
        restart = true;
        break;
      }
      ReplacePortalVertex();
    }
    if (!restart) {
      ComputeContact(normalOut);
      return hit;
    }
  }
  // UpdatePortalNormal leaves n at its raw length when it fails.
  n = Normalise(n);
  ComputeContact(normalOut);
  return hit;
}

}  // namespace hxgl
