#include "engine/collision/pairs/box_box.h"

#include <bit>
#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Cross;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

constexpr float kEdgeBias = std::bit_cast<float>(uint32_t{0x3F801062});  // 1.0005

float& At(S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w; }
float Get(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w; }

bool NearZeroEntry(float x) { return x >= -kCeEpsilon && x <= kCeEpsilon; }

// Edge axis A.axis_i x B.axis_j: the two rotation entries that make it.
void EdgeEntries(int32_t i, int32_t* u, int32_t* v) {
  *u = (i + 1) % 3;
  *v = (i + 2) % 3;
}

// A box's feature facing `dir`: a corner, or an edge when one axis is
// perpendicular to dir (the last such axis).
struct BoxFeature {
  S_CE_SEGMENT edge;
  bool isEdge;
};

BoxFeature FeatureToward(const S_ORIENTED_BOX* box, const S_VECTOR4& dir) {
  S_VECTOR4 p = box->centre;
  int32_t edgeAxis = -1;
  for (int32_t m = 0; m < 3; ++m) {
    const S_VECTOR4& axis = BoxAxis(*box, m);
    const float a = Dot(dir, axis);
    const float e = BoxHalfExtent(*box, m);
    if (a >= -kCeEpsilon && a <= kCeEpsilon) {
      edgeAxis = m;
    } else if (a > kCeEpsilon) {
      p = Add(p, Mul(axis, e));
    } else {
      p = Sub(p, Mul(axis, e));
    }
  }
  BoxFeature f;
  f.isEdge = edgeAxis >= 0;
  if (f.isEdge) {
    const S_VECTOR4 half = Mul(BoxAxis(*box, edgeAxis), BoxHalfExtent(*box, edgeAxis));
    f.edge = {Sub(p, half), Add(p, half)};
  } else {
    f.edge = {p, p};
  }
  return f;
}

S_VECTOR4 NearestOnEdge(const S_CE_SEGMENT& edge, const S_VECTOR4& p) {
  S_VECTOR4 out;
  SegmentPointAt(&out, &edge, SegmentClosestParam(&edge, &p));
  return out;
}

void FacePoints(const S_CE_OBB_SAT& sat, uint32_t k, S_VECTOR4* pointA, S_VECTOR4* pointB,
                S_VECTOR4* n) {
  const bool referenceIsA = k < 3;
  const S_ORIENTED_BOX* r = referenceIsA ? sat.boxA : sat.boxB;
  const S_ORIENTED_BOX* o = referenceIsA ? sat.boxB : sat.boxA;
  const int32_t c = static_cast<int32_t>(k % 3);
  const int32_t u = (c + 1) % 3;
  const int32_t v = (c + 2) % 3;
  const S_VECTOR4 t = Sub(sat.boxB->centre, sat.boxA->centre);
  *n = BoxAxis(*r, c);
  const float side = Dot(t, *n);
  if (referenceIsA ? side <= 0.0f : side > 0.0f) *n = Mul(*n, -1.0f);

  const S_VECTOR4 back = Mul(*n, -1.0f);
  S_VECTOR4 p;
  BoxSupport(&p, o, &back);
  const S_VECTOR4 rel = Sub(p, r->centre);
  const float eu = BoxHalfExtent(*r, u);
  const float ev = BoxHalfExtent(*r, v);
  const float a = Dot(BoxAxis(*r, c), rel);
  const float b = std::fmin(std::fmax(Dot(BoxAxis(*r, u), rel), -eu), eu);
  const float d = std::fmin(std::fmax(Dot(BoxAxis(*r, v), rel), -ev), ev);
  const S_VECTOR4 q = Add(Add(r->centre, Mul(BoxAxis(*r, u), b)),
                          Add(Mul(BoxAxis(*r, v), d), Mul(BoxAxis(*r, c), a)));
  const S_VECTOR4 facePoint = Add(r->centre, Mul(*n, BoxHalfExtent(*r, c)));
  const float behind = Dot(*n, Sub(q, facePoint));
  const S_VECTOR4 onReference = behind < -kCeTiny ? Sub(q, Mul(*n, behind)) : q;
  *pointA = referenceIsA ? onReference : q;
  *pointB = referenceIsA ? q : onReference;
}

void EdgePoints(const S_CE_OBB_SAT& sat, uint32_t k, S_VECTOR4* pointA, S_VECTOR4* pointB,
                S_VECTOR4* n) {
  const int32_t i = static_cast<int32_t>((k - 6) / 3);
  const int32_t j = static_cast<int32_t>((k - 6) % 3);
  const S_VECTOR4 t = Sub(sat.boxB->centre, sat.boxA->centre);
  *n = ce::UnitOrZero(Cross(BoxAxis(*sat.boxA, i), BoxAxis(*sat.boxB, j)));
  if (Dot(t, *n) < 0.0f) *n = Mul(*n, -1.0f);
  const BoxFeature fa = FeatureToward(sat.boxA, *n);
  const BoxFeature fb = FeatureToward(sat.boxB, Mul(*n, -1.0f));
  if (fa.isEdge && fb.isEdge) {
    const S_CE_SEGMENT* pair[2] = {&fa.edge, &fb.edge};
    ClosestPointsSegmentSegment(pair, pointB, pointA, nullptr);
  } else if (fa.isEdge) {
    *pointB = fb.edge.start;
    *pointA = NearestOnEdge(fa.edge, *pointB);
  } else if (fb.isEdge) {
    *pointA = fa.edge.start;
    *pointB = NearestOnEdge(fb.edge, *pointA);
  } else {
    *pointA = fa.edge.start;
    *pointB = fb.edge.start;
  }
}

}  // namespace

bool RunObbSat(S_CE_OBB_SAT* sat, const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
  sat->boxA = a;
  sat->boxB = b;
  const S_VECTOR4 t = Sub(b->centre, a->centre);
  S_VECTOR4* rot = sat->rot;
  S_VECTOR4* absRot = sat->absRot;

  for (int32_t i = 0; i < 3; ++i) {
    const S_VECTOR4& ai = BoxAxis(*a, i);
    float rb = 0.0f;
    for (int32_t j = 0; j < 3; ++j) {
      At(rot[j], i) = Dot(ai, BoxAxis(*b, j));
      At(absRot[j], i) = std::fabs(Get(rot[j], i));
      rb += BoxHalfExtent(*b, j) * Get(absRot[j], i);
    }
    At(rot[3], i) = Dot(ai, t);
    At(absRot[3], i) = std::fabs(Get(rot[3], i));
    sat->overlap[i] = BoxHalfExtent(*a, i) + rb - Get(absRot[3], i);
    if (sat->overlap[i] < 0.0f) return false;
  }
  for (int32_t j = 0; j < 3; ++j) {
    float ra = 0.0f;
    for (int32_t i = 0; i < 3; ++i) ra += BoxHalfExtent(*a, i) * Get(absRot[j], i);
    sat->overlap[3 + j] = ra + BoxHalfExtent(*b, j) - std::fabs(Dot(t, BoxAxis(*b, j)));
    if (sat->overlap[3 + j] < 0.0f) return false;
  }
  for (int32_t i = 0; i < 3; ++i) {
    int32_t u, v;
    EdgeEntries(i, &u, &v);
    for (int32_t j = 0; j < 3; ++j) {
      int32_t up, vp;
      EdgeEntries(j, &up, &vp);
      float& s = sat->overlap[6 + 3 * i + j];
      if (NearZeroEntry(Get(rot[j], u)) || NearZeroEntry(Get(rot[j], v))) {
        // Nearly parallel edges: the cross product is no axis to trust.
        s = kCeHuge;
        continue;
      }
      const float ra = BoxHalfExtent(*a, u) * Get(absRot[j], v) + BoxHalfExtent(*a, v) * Get(absRot[j], u);
      const float rb = BoxHalfExtent(*b, up) * Get(absRot[vp], i) + BoxHalfExtent(*b, vp) * Get(absRot[up], i);
      s = ra + rb - std::fabs(Get(rot[3], v) * Get(rot[j], u) - Get(rot[3], u) * Get(rot[j], v));
      if (s < 0.0f) return false;
    }
  }
  return true;
}

uint32_t ChooseObbSatAxis(S_CE_OBB_SAT* sat) {
  for (int32_t i = 0; i < 3; ++i) {
    int32_t u, v;
    EdgeEntries(i, &u, &v);
    for (int32_t j = 0; j < 3; ++j) {
      float& s = sat->overlap[6 + 3 * i + j];
      if (s == kCeHuge) continue;
      const float ru = Get(sat->rot[j], u);
      const float rv = Get(sat->rot[j], v);
      s = s / std::sqrt(ru * ru + rv * rv) * kEdgeBias;
    }
  }
  uint32_t best = 0;
  for (uint32_t k = 1; k < kObbSatAxisCount; ++k) {
    if (sat->overlap[k] < sat->overlap[best]) best = k;
  }
  sat->axis = best;
  return best;
}

bool OverlapBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b) {
  S_CE_OBB_SAT sat;
  return RunObbSat(&sat, a, b);
}

bool PushOutBoxBox(S_VECTOR4* pointA, S_VECTOR4* pointB, const S_ORIENTED_BOX* a,
                   const S_ORIENTED_BOX* b, S_VECTOR4* normal) {
  S_CE_OBB_SAT sat;
  if (!RunObbSat(&sat, a, b)) return false;
  const uint32_t k = ChooseObbSatAxis(&sat);
  if (k < 6) {
    FacePoints(sat, k, pointA, pointB, &sat.normal);
  } else {
    EdgePoints(sat, k, pointA, pointB, &sat.normal);
  }
  *pointA = Point(*pointA);
  *pointB = Point(*pointB);
  if (normal != nullptr) {
    const S_VECTOR4 t = Sub(b->centre, a->centre);
    *normal = Dot(sat.normal, t) < 0.0f ? Mul(sat.normal, -1.0f) : ce::Direction(sat.normal);
  }
  return true;
}

bool OverlapAabbBox(const S_CE_AABB* bounds, const S_ORIENTED_BOX* box) {
  S_ORIENTED_BOX asBox;
  BoundsToBox(&asBox, bounds);
  return OverlapBoxBox(&asBox, box);
}

int32_t BoxBoxOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  return OverlapBoxBox(&first->data.box, &second->data.box);
}

int32_t BoxBoxPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                           const S_CE_OBJECT* second, S_VECTOR4* vector) {
  return PushOutBoxBox(pointFirst, pointSecond, &first->data.box, &second->data.box, vector);
}

}  // namespace hxgl
