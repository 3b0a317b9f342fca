/*
 * Answers whether two triangles meet and, separately, where they touch and along which normal. The
 * overlap query measures corners against planes, finds where B crosses A's plane and clips that
 * segment by A's edges. The contact query instead scores candidate axes through Separation::Along,
 * remembers which kind of feature won and builds the points to suit it. The two share no state,
 * and a failed contact query leaves its outputs unwritten.
 */
#include "engine/collision/pairs/triangle_pairs.h"

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"

namespace hxgl {

namespace {

using namespace ce;

// An edge axis is worth 1.1 times its separation when stored, so that a
// later candidate beats it more easily.
constexpr float kEdgeStoreScale = 1.1f;

// The kind of winning axis decides how the contact points are built: corner against face, or edge
// against edge.
enum Winner { kNone, kFaceA, kFaceB, kEdgePair };

// Both centroids and both triangles must be set before Along is called.
struct Separation {
  S_VECTOR4 cA;
  S_VECTOR4 cB;
  const S_PLANE_TRIANGLE* a;
  const S_PLANE_TRIANGLE* b;

  // u is turned to point from B towards A.
  float Along(S_VECTOR4* u) const {
    const S_VECTOR4 d = Sub(cA, cB);
    if (Dot(d, *u) < 0.0f) *u = Mul(*u, -1.0f);
    const S_VECTOR4 back = Mul(*u, -1.0f);
    const S_VECTOR4& aA = a->vertex[TriangleSupportVertex(a, &back)];
    const S_VECTOR4& aB = b->vertex[TriangleSupportVertex(b, u)];
    // Centre distance less each triangle's reach towards the other: centres 3 apart with reaches
    // 1.5 and 2 give -0.5, an overlap, while reaches of 1 and 1 give a gap of 1. u must have unit
    // length for this to be a distance.
    return std::fabs(Dot(d, *u)) - (std::fabs(Dot(Sub(aA, cA), *u)) + std::fabs(Dot(Sub(aB, cB), *u)));
  }
};

// Edge i runs from corner i to the next, wrapping after 2; the length is kept.
S_VECTOR4 EdgeDirection(const S_PLANE_TRIANGLE& t, int32_t i) {
  return Sub(t.vertex[(i + 1) % 3], t.vertex[i]);
}

}  // namespace

bool StraddleTriangles(S_CE_TRISTRADDLE* record) {
  const S_PLANE_TRIANGLE& a = *record->a;
  const S_PLANE_TRIANGLE& b = *record->b;
  for (int32_t i = 0; i < 3; ++i) record->distA[i] = PlaneDistance(&b.plane, &a.vertex[i]);
  const float* dA = record->distA;
  // Both products are positive only if all three distances share a strict sign, so a corner on the
  // plane passes. Returning here leaves distB unfilled.
  if (dA[1] * dA[0] > 0.0f && dA[2] * dA[0] > 0.0f) return false;
  for (int32_t i = 0; i < 3; ++i) record->distB[i] = PlaneDistance(&a.plane, &b.vertex[i]);
  const float* dB = record->distB;
  return !(dB[1] * dB[0] > 0.0f && dB[2] * dB[0] > 0.0f);
}

bool OverlapTriangleTriangle(const S_PLANE_TRIANGLE* a, const S_PLANE_TRIANGLE* b) {
  S_CE_TRISTRADDLE record = {a, b, {}, {}};
  if (!StraddleTriangles(&record)) return false;
  const S_VECTOR4 nA = ce::Direction(a->plane);
  S_VECTOR4 inward[3];
  // These point into A only while its corner order agrees with its plane's normal.
  for (int32_t i = 0; i < 3; ++i) inward[i] = Cross(nA, EdgeDirection(*a, i));
  // At most two crossing points are kept: coplanar triangles would give a
  // third (every corner of B on A's plane), which adds nothing to the
  // test of the first two.
  S_VECTOR4 crossing[2];
  int32_t count = 0;
  const float* dB = record.distB;
  for (int32_t i = 0; i < 3 && count < 2; ++i) {
    const int32_t j = (i + 1) % 3;
    // Opposite signs make the divisor nonzero: distances 1 and -3 put the crossing a quarter of
    // the way along. A corner exactly on the plane is taken only by the edge starting there, so it
    // is not counted twice.
    if (dB[i] * dB[j] < 0.0f) {
      const S_VECTOR4 along = Sub(b->vertex[j], b->vertex[i]);
      crossing[count++] = Add(b->vertex[i], Mul(along, dB[i] / (dB[i] - dB[j])));
    } else if (dB[i] == 0.0f) {
      crossing[count++] = ce::Direction(b->vertex[i]);
    }
  }
  if (count == 0) return false;
  // k[p] becomes the first edge of A that point p lies strictly outside, or 3 when it is inside or
  // on the border.
  int32_t k[2] = {0, 0};
  for (int32_t p = 0; p < count; ++p) {
    while (k[p] < 3 && Dot(Sub(crossing[p], a->vertex[k[p]]), inward[k[p]]) >= 0.0f) ++k[p];
  }
  // With a single crossing k[1] was never advanced, hence the check on count.
  if (k[0] >= 3 || (count == 2 && k[1] >= 3)) return true;
  // A lone crossing point outside A, or both points failing the same edge,
  // misses A. Points failing different edges may still pass outside a
  // corner of A: clip their segment by A's three edges.
  if (count == 1 || k[0] == k[1]) return false;
  // t0 and t1 bound the part of the segment still inside. Values f0 = -1, f1 = 3 raise t0 to 0.25;
  // f0 = 2, f1 = -2 on another edge lower t1 to 0.5, and the rest between them lies in A.
  float t0 = 0.0f, t1 = 1.0f;
  for (int32_t i = 0; i < 3; ++i) {
    const float f0 = Dot(Sub(crossing[0], a->vertex[i]), inward[i]);
    const float f1 = Dot(Sub(crossing[1], a->vertex[i]), inward[i]);
    if (f0 < 0.0f && f1 < 0.0f) return false;
    if (f0 < 0.0f) t0 = std::fmax(t0, f0 / (f0 - f1));
    if (f1 < 0.0f) t1 = std::fmin(t1, f0 / (f0 - f1));
  }
  return t0 <= t1;
}

bool PushOutTriangleTriangle(S_VECTOR4* outA, S_VECTOR4* outB, const S_PLANE_TRIANGLE* a,
                             const S_PLANE_TRIANGLE* b, S_VECTOR4* normal) {
  Separation sep;
  TriangleCentroid(&sep.cA, a);
  TriangleCentroid(&sep.cB, b);
  sep.cA = ce::Direction(sep.cA);
  sep.cB = ce::Direction(sep.cB);
  sep.a = a;
  sep.b = b;
  float best = -kCeHuge;
  Winner winner = kNone;
  int32_t pair = 0;
  S_VECTOR4 axis = {};
  S_VECTOR4 u = ce::Direction(a->plane);
  // Along may reverse u, so the axis is stored only after the call and points from B towards A.
  float s = sep.Along(&u);
  if (s > 0.0f) return false;
  if (s > best) {
    best = s;
    axis = u;
    winner = kFaceA;
  }
  u = ce::Direction(b->plane);
  s = sep.Along(&u);
  if (s > 0.0f) return false;
  if (s > best) {
    best = s;
    axis = u;
    winner = kFaceB;
  }
  for (int32_t k = 0; k < 9; ++k) {
    u = Cross(EdgeDirection(*a, k / 3), EdgeDirection(*b, k % 3));
    // Parallel edges have no usable crossing.
    if (IsNearZero(&u)) continue;
    u = ce::UnitOrZero(u);
    s = sep.Along(&u);
    if (s > 0.0f) return false;
    if (s > best) {
      // The candidate is compared unscaled but stored scaled: after -1.0 is kept as -1.1, a later
      // edge pair at -1.05 replaces it.
      best = kEdgeStoreScale * s;
      axis = u;
      winner = kEdgePair;
      pair = k;
    }
  }
  // Only non-finite input records no axis.
  if (winner == kNone) return false;
  const S_VECTOR4 e = Mul(axis, -1.0f);
  S_VECTOR4 pA, pB;
  if (winner == kFaceA) {
    // B's corner deepest into A meets A's plane; the next branch mirrors this with the reversed
    // axis.
    pB = b->vertex[TriangleSupportVertex(b, &axis)];
    ProjectOntoPlane(&pA, &a->plane, &pB);
  } else if (winner == kFaceB) {
    pA = a->vertex[TriangleSupportVertex(a, &e)];
    ProjectOntoPlane(&pB, &b->plane, &pA);
  } else {
    S_CE_SEGMENT edgeA, edgeB;
    // pair packs both edge numbers: 7 means edge 2 of A and edge 1 of B.
    TriangleEdge(&edgeA, a, pair / 3);
    TriangleEdge(&edgeB, b, pair % 3);
    const S_CE_SEGMENT* segments[2] = {&edgeA, &edgeB};
    ClosestPointsSegmentSegment(segments, &pB, &pA, nullptr);
  }
  *outA = Point(pA);
  *outB = Point(pB);
  // axis points towards A, so it is reversed for the result. A zero dot product, as with
  // coincident centroids, favours neither side and returns axis unchanged.
  if (normal != nullptr) {
    *normal = Dot(Sub(sep.cA, sep.cB), axis) > 0.0f ? e : axis;
  }
  return true;
}

int32_t TrianglePairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  return OverlapTriangleTriangle(&first->data.triangle, &second->data.triangle);
}

// Argument order is kept, so the vector points from the first object towards the second. Both must
// hold triangles.
int32_t TrianglePairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                 const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                 S_VECTOR4* vector) {
  return PushOutTriangleTriangle(pointFirst, pointSecond, &first->data.triangle,
                                 &second->data.triangle, vector);
}

}  // namespace hxgl
