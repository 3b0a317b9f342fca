/*
 * Tests two oriented boxes for overlap and, when they meet, finds a point on each, a normal and
 * feature ids. RunObbSat fills a caller-owned S_CE_OBB_SAT with one depth per axis and stops at
 * the first separating one; ChooseObbSatAxis must follow once, and only after a true result. The
 * chosen index steers the rest: 0 to 2 is a face axis of A, 3 to 5 one of B, 6 to 14 an edge pair.
 * PushOutBoxBox turns it into points through FacePoints or EdgePoints, while BuildBoxBoxContact
 * classifies the facing features and names them in the ids.
 */
#include "engine/collision/pairs/box_box.h"

#include <bit>
#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/shape_dispatch.h"

namespace hxgl {

namespace {

using ce::Add;
using ce::Cross;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;

constexpr float kEdgeBias = std::bit_cast<float>(uint32_t{0x3F801062});  // 1.0005

// Any index outside 0 to 2 lands on w, so the axis loops must stay within 0 to 2 to reach the
// rotation entries.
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
  // For a corner both ends hold the same point, so edge.start can be read as the corner.
  S_CE_SEGMENT edge;
  bool isEdge;
};

// Starts at the centre and steps one half extent along each axis that dir leans to, skipping
// perpendicular ones. With dir along axis 0, axes 1 and 2 are both perpendicular, so axis 2 wins
// and the edge runs through the middle of the face, not along its border.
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

// The normal written here points from the reference box, whose face axis won, to the other box.
// For k 3 to 5 that is from B to A, which is why PushOutBoxBox orients it again.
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
  // The other box's support point against the normal is the one that reaches furthest behind the
  // reference face.
  BoxSupport(&p, o, &back);
  const S_VECTOR4 rel = Sub(p, r->centre);
  const float eu = BoxHalfExtent(*r, u);
  const float ev = BoxHalfExtent(*r, v);
  const float a = Dot(BoxAxis(*r, c), rel);
  // Only the two side coordinates are clamped to the face; the one along the normal stays, since
  // it carries the depth. A point at 1.4 along u with half extent 1 moves to 1.
  const float b = std::fmin(std::fmax(Dot(BoxAxis(*r, u), rel), -eu), eu);
  const float d = std::fmin(std::fmax(Dot(BoxAxis(*r, v), rel), -ev), ev);
  const S_VECTOR4 q = Add(Add(r->centre, Mul(BoxAxis(*r, u), b)),
                          Add(Mul(BoxAxis(*r, v), d), Mul(BoxAxis(*r, c), a)));
  const S_VECTOR4 facePoint = Add(r->centre, Mul(*n, BoxHalfExtent(*r, c)));
  // Negative when q lies inside the reference box. With the face at 1 and q at 0.7 along the
  // normal, behind is -0.3 and the reference point is q moved out by 0.3, so the two points differ
  // by the depth. At a mere touch both sides share q.
  const float behind = Dot(*n, Sub(q, facePoint));
  const S_VECTOR4 onReference = behind < -kCeTiny ? Sub(q, Mul(*n, behind)) : q;
  *pointA = referenceIsA ? onReference : q;
  *pointB = referenceIsA ? q : onReference;
}

void EdgePoints(const S_CE_OBB_SAT& sat, uint32_t k, S_VECTOR4* pointA, S_VECTOR4* pointB,
                S_VECTOR4* n) {
  // Undoes the index 6 + 3 * i + j: k = 11 gives i = 1 and j = 2.
  const int32_t i = static_cast<int32_t>((k - 6) / 3);
  const int32_t j = static_cast<int32_t>((k - 6) % 3);
  const S_VECTOR4 t = Sub(sat.boxB->centre, sat.boxA->centre);
  *n = ce::UnitOrZero(Cross(BoxAxis(*sat.boxA, i), BoxAxis(*sat.boxB, j)));
  if (Dot(t, *n) < 0.0f) *n = Mul(*n, -1.0f);
  // The normal is perpendicular to A's axis i and B's axis j, so both boxes normally show an edge.
  // The mixed and corner branches below catch the cases where rounding takes one past kCeEpsilon.
  const BoxFeature fa = FeatureToward(sat.boxA, *n);
  const BoxFeature fb = FeatureToward(sat.boxB, Mul(*n, -1.0f));
  if (fa.isEdge && fb.isEdge) {
    // ClosestPointsSegmentSegment takes its outputs in the reverse order of the pair: the second
    // segment's point comes first. Swapping them would exchange the two boxes' points.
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

// --- The contact builder ---

constexpr float kAlignTolerance = std::bit_cast<float>(uint32_t{0x3851B717});  // 0.00005

// One side of the contact: its point and feature word.
struct ContactSide {
  S_VECTOR4 point;
  uint32_t id;
};

// The reference face of R: its outward normal, a point on it, its corners.
struct RefFace {
  // Unit normal pointing out of the box; depths behind the face are therefore negative along it.
  S_VECTOR4 n;
  S_VECTOR4 onFace;
  S_VECTOR4 corners[4];
  // One word of face bits per corner, in the same order as corners, so an edge of the face can be
  // named from its two ends.
  uint32_t masks[4];
  uint32_t bit;
};

// Picks the axis by the largest absolute dot product, and a tie keeps the lower axis. The sign of
// that dot product then selects which of the two opposite faces is meant.
RefFace MakeRefFace(const S_ORIENTED_BOX* r, const S_VECTOR4& outward) {
  RefFace face;
  S_CE_BOX_FEATURE f = {0, 0, r};
  // The face whose axis is most along `outward`, on its side.
  int32_t c = 0;
  float best = -1.0f;
  for (int32_t m = 0; m < 3; ++m) {
    const float d = std::fabs(Dot(outward, BoxAxis(*r, m)));
    if (d > best) {
      best = d;
      c = m;
    }
  }
  const bool positive = Dot(outward, BoxAxis(*r, c)) >= 0.0f;
  // Negative faces use bits 0 to 2 and positive faces bits 3 to 5: for axis 1 the mask is 2 on the
  // negative side and 16 on the positive.
  f.mask = positive ? 8u << c : 1u << c;
  f.freeAxes = 2;
  GetBoxFeaturePoints(&f, face.corners, face.masks);
  // The four corners have just this face in common, so the AND of their masks leaves its bit.
  face.bit = face.masks[0] & face.masks[1] & face.masks[2] & face.masks[3];
  face.n = positive ? BoxAxis(*r, c) : Mul(BoxAxis(*r, c), -1.0f);
  face.onFace = Add(r->centre, Mul(face.n, BoxHalfExtent(*r, c)));
  return face;
}

// Projects onto the face's plane without clamping, so the result may lie outside the face's
// outline when p does.
S_VECTOR4 OntoFace(const RefFace& face, const S_VECTOR4& p) {
  return Point(Sub(p, Mul(face.n, Dot(face.n, Sub(p, face.onFace)))));
}

// Puts the smaller mask first so that an edge gets the same id whichever end is listed first: 7
// and 14 or 14 and 7 both give the pair 7, 14.
uint32_t EdgeId(uint32_t m0, uint32_t m1) {
  return MakeFeatureId(CE_FEATURE_EDGE, m0 < m1 ? m0 : m1, m0 < m1 ? m1 : m0);
}

// O touches R's face with a corner.
void CornerOnFace(const RefFace& face, const S_VECTOR4& corner, uint32_t mask, ContactSide* r,
                  ContactSide* o) {
  o->point = Point(corner);
  o->id = MakeFeatureId(CE_FEATURE_CORNER, mask);
  r->point = OntoFace(face, corner);
  r->id = MakeFeatureId(CE_FEATURE_FACE, face.bit);
}

// O touches R's face with an edge.
void EdgeOnFace(const S_ORIENTED_BOX* rBox, const RefFace& face, const S_VECTOR4* ends,
                const uint32_t* endMasks, ContactSide* r, ContactSide* o) {
  // An end of the edge that lies inside the reference box is the better contact, and the one
  // furthest behind the face wins. Equal depths keep the first end. The contact is then reported
  // as corner on face.
  int32_t deepest = -1;
  float depth = 0.0f;
  for (int32_t e = 0; e < 2; ++e) {
    if (!BoxContainsPoint(rBox, &ends[e])) continue;
    const float d = Dot(face.n, Sub(ends[e], face.onFace));
    if (deepest < 0 || d < depth) {
      deepest = e;
      depth = d;
    }
  }
  if (deepest >= 0) {
    CornerOnFace(face, ends[deepest], endMasks[deepest], r, o);
    return;
  }
  // Neither end is inside, so the edge can only pass across the box. It is compared with the four
  // border edges of the face, and the result is reported as edge on edge.
  const S_CE_SEGMENT oEdge = {ends[0], ends[1]};
  int32_t best = -1;
  float bestSq = -1.0f;
  int32_t fallback = 0;
  float fallbackDot = -1.0f;
  S_VECTOR4 onFace[4];
  S_VECTOR4 onO[4];
  for (int32_t i = 0; i < 4; ++i) {
    const S_CE_SEGMENT faceEdge = {face.corners[(i + 1) % 4], face.corners[i]};
    const S_CE_SEGMENT* pair[2] = {&faceEdge, &oEdge};
    const bool apart = ClosestPointsSegmentSegment(pair, &onO[i], &onFace[i], nullptr);
    const S_VECTOR4 gap = Sub(onFace[i], onO[i]);
    const float gapSq = Dot(gap, gap);
    // How well the gap lines up with the face normal, from 0 to 1. Meeting segments have no gap
    // direction and count as fully aligned.
    const float along = (apart && gapSq > 0.0f) ? std::fabs(Dot(face.n, ce::UnitOrZero(gap))) : 1.0f;
    if (along >= fallbackDot) {
      fallbackDot = along;
      fallback = i;
    }
    // A border edge qualifies when it meets O's edge or when the gap runs along the normal; the
    // widest such gap wins. A squared gap of 0.09 at 45 degrees has along near 0.71 and is passed
    // over for an aligned one of 0.04.
    const bool candidate = !apart || gapSq == 0.0f || std::fabs(along - 1.0f) <= kAlignTolerance;
    if (candidate && gapSq > bestSq) {
      bestSq = gapSq;
      best = i;
    }
  }
  // With no qualifying edge the best aligned one stands in, so the arrays are read at a filled
  // index either way.
  const int32_t i = best >= 0 ? best : fallback;
  r->point = Point(onFace[i]);
  r->id = EdgeId(face.masks[(i + 1) % 4], face.masks[i]);
  o->point = Point(onO[i]);
  o->id = EdgeId(endMasks[0], endMasks[1]);
}

void EdgeOnEdge(const S_VECTOR4* endsA, const uint32_t* masksA, const S_VECTOR4* endsB,
                const uint32_t* masksB, ContactSide* a, ContactSide* b) {
  const S_CE_SEGMENT ea = {endsA[0], endsA[1]};
  const S_CE_SEGMENT eb = {endsB[0], endsB[1]};
  const S_CE_SEGMENT* pair[2] = {&ea, &eb};
  // B's output comes first because eb is the second segment of the pair.
  ClosestPointsSegmentSegment(pair, &b->point, &a->point, nullptr);
  a->point = Point(a->point);
  b->point = Point(b->point);
  a->id = EdgeId(masksA[0], masksA[1]);
  b->id = EdgeId(masksB[0], masksB[1]);
}

// Face against face: the push-out face points, both ids face bits.
void FaceOnFace(const S_CE_OBB_SAT& sat, uint32_t k, const S_CE_BOX_FEATURE& fa,
                const S_CE_BOX_FEATURE& fb, ContactSide* a, ContactSide* b);

// Returns the first bit of the mask in kBoxFaceBits order, or 0 when the mask names no face.
uint32_t FaceBitOf(const S_CE_BOX_FEATURE& f) {
  for (uint8_t bit : kBoxFaceBits) {
    if ((f.mask & bit) != 0) return bit;
  }
  return 0;
}

}  // namespace

// Keeps pointers to both boxes, so they must outlive the record. The comparisons are strict, and
// each stage relies on the rotation entries that the first loop completes.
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
    // Half extent of A plus the reach of B along this axis, less the distance of the centres.
    // Reaches of 1 and 1.5 with centres 2.2 apart leave an overlap of 0.3.
    sat->overlap[i] = BoxHalfExtent(*a, i) + rb - Get(absRot[3], i);
    if (sat->overlap[i] < 0.0f) return false;
  }
  for (int32_t j = 0; j < 3; ++j) {
    float ra = 0.0f;
    for (int32_t i = 0; i < 3; ++i) ra += BoxHalfExtent(*a, i) * Get(absRot[j], i);
    // The distance is taken afresh from t because rot[3] holds it in A's axes, not in B's.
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
      // In A's axes the cross product has -rot[j][v] along u and rot[j][u] along v, which gives
      // both the reach of A and the centre distance from stored entries. The axis is not unit
      // length, but the sign of the result needs no scaling.
      s = ra + rb - std::fabs(Get(rot[3], v) * Get(rot[j], u) - Get(rot[3], u) * Get(rot[j], v));
      if (s < 0.0f) return false;
    }
  }
  return true;
}

// Rescales the edge depths in place, so a second call on the same record would scale them twice.
uint32_t ChooseObbSatAxis(S_CE_OBB_SAT* sat) {
  for (int32_t i = 0; i < 3; ++i) {
    int32_t u, v;
    EdgeEntries(i, &u, &v);
    for (int32_t j = 0; j < 3; ++j) {
      float& s = sat->overlap[6 + 3 * i + j];
      if (s == kCeHuge) continue;
      const float ru = Get(sat->rot[j], u);
      const float rv = Get(sat->rot[j], v);
      // The root is the length of the cross product, and cannot be zero because RunObbSat skipped
      // near-zero entries. A raw 0.1 with entries 0.3 and 0.4 becomes 0.1 / 0.5 * 1.0005 = 0.2001,
      // so a face depth of 0.2 still wins.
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

// Leaves the points and the normal untouched when the boxes are apart.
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

namespace {

// Writes the sides as A and B, never as reference and other, because FacePoints sorts out the
// reference from k itself.
void FaceOnFace(const S_CE_OBB_SAT& sat, uint32_t k, const S_CE_BOX_FEATURE& fa,
                const S_CE_BOX_FEATURE& fb, ContactSide* a, ContactSide* b) {
  S_VECTOR4 n;
  FacePoints(sat, k, &a->point, &b->point, &n);
  a->point = Point(a->point);
  b->point = Point(b->point);
  a->id = MakeFeatureId(CE_FEATURE_FACE, FaceBitOf(fa));
  b->id = MakeFeatureId(CE_FEATURE_FACE, FaceBitOf(fb));
}

// O's feature against R's face (R the reference box), written into the
// sides of R and O. False when O's feature is not a corner, edge or face.
bool AgainstFace(const S_CE_OBB_SAT& sat, uint32_t faceAxis, bool referenceIsA, const RefFace& face,
                 const S_CE_BOX_FEATURE& fr, const S_CE_BOX_FEATURE& fo, ContactSide* r, ContactSide* o) {
  S_VECTOR4 points[4];
  uint32_t masks[4];
  const int32_t count = GetBoxFeaturePoints(&fo, points, masks);
  const S_ORIENTED_BOX* rBox = referenceIsA ? sat.boxA : sat.boxB;
  switch (count) {
    case 1:
      CornerOnFace(face, points[0], masks[0], r, o);
      return true;
    case 2:
      EdgeOnFace(rBox, face, points, masks, r, o);
      return true;
    case 4:
      // FaceOnFace expects A's feature and side first, so the arguments trade places when B holds
      // the reference face.
      if (referenceIsA) {
        FaceOnFace(sat, faceAxis, fr, fo, r, o);
      } else {
        FaceOnFace(sat, faceAxis, fo, fr, o, r);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// Needs the axis stored by ChooseObbSatAxis. A face axis makes that box the reference and
// classifies what the other one shows; an edge axis classifies both boxes and goes by the numbers
// of points found.
void BuildBoxBoxContact(const S_CE_OBB_SAT* sat, S_CE_CONTACT* contact, const S_VECTOR4* t) {
  const uint32_t k = sat->axis;
  const S_ORIENTED_BOX* boxA = sat->boxA;
  const S_ORIENTED_BOX* boxB = sat->boxB;
  ContactSide a = {};
  ContactSide b = {};
  S_VECTOR4 n;
  bool filled = false;
  if (k < 6) {
    const bool referenceIsA = k < 3;
    const S_ORIENTED_BOX* r = referenceIsA ? boxA : boxB;
    const S_ORIENTED_BOX* o = referenceIsA ? boxB : boxA;
    const S_VECTOR4 towards = referenceIsA ? *t : Mul(*t, -1.0f);
    const int32_t c = static_cast<int32_t>(k % 3);
    n = BoxAxis(*r, c);
    if (Dot(towards, n) < 0.0f) n = Mul(n, -1.0f);
    const RefFace face = MakeRefFace(r, n);
    S_CE_BOX_FEATURE fr = {face.bit, 2, r};
    S_CE_BOX_FEATURE fo = {0, 0, o};
    const S_VECTOR4 back = Mul(n, -1.0f);
    ClassifyBoxFeature(&fo, &back);
    filled = referenceIsA ? AgainstFace(*sat, k, true, face, fr, fo, &a, &b)
                          : AgainstFace(*sat, k, false, face, fr, fo, &b, &a);
  } else {
    const int32_t i = static_cast<int32_t>((k - 6) / 3);
    const int32_t j = static_cast<int32_t>((k - 6) % 3);
    n = ce::UnitOrZero(Cross(BoxAxis(*boxA, i), BoxAxis(*boxB, j)));
    if (Dot(*t, n) < 0.0f) n = Mul(n, -1.0f);
    S_CE_BOX_FEATURE fa = {0, 0, boxA};
    S_CE_BOX_FEATURE fb = {0, 0, boxB};
    const S_VECTOR4 back = Mul(n, -1.0f);
    ClassifyBoxFeature(&fa, &n);
    ClassifyBoxFeature(&fb, &back);
    S_VECTOR4 pa[4], pb[4];
    uint32_t ma[4], mb[4];
    const int32_t ca = GetBoxFeaturePoints(&fa, pa, ma);
    const int32_t cb = GetBoxFeaturePoints(&fb, pb, mb);
    // The usual result for an edge axis: each box shows two points, the ends of one edge.
    if (ca == 2 && cb == 2) {
      EdgeOnEdge(pa, ma, pb, mb, &a, &b);
      filled = true;
    } else if (ca == 4 && (cb == 1 || cb == 2)) {
      const RefFace face = MakeRefFace(boxA, n);
      filled = AgainstFace(*sat, static_cast<uint32_t>(i), true, face, fa, fb, &a, &b);
    } else if (ca == 4 && cb == 4) {
      FaceOnFace(*sat, static_cast<uint32_t>(i), fa, fb, &a, &b);
      filled = true;
    } else if (ca == 2 && cb == 4) {
      // B's face serves as the reference here, so its outward normal is back, and B's side is
      // passed first.
      const RefFace face = MakeRefFace(boxB, back);
      EdgeOnFace(boxB, face, pa, ma, &b, &a);
      filled = true;
    }
  }
  if (!filled) {
    // A combination no case covers: the two boxes' support points.
    const S_VECTOR4 back = Mul(n, -1.0f);
    // The ids stay zero on this path, since no feature was matched to either point.
    BoxSupport(&a.point, boxA, &n);
    BoxSupport(&b.point, boxB, &back);
    a.point = Point(a.point);
    b.point = Point(b.point);
  }

  // The normal should run from B's point to A's. With A's face at x = 1 and B's corner at 0.9, the
  // difference is 0.1 and a normal of +x stays. Coinciding points give no direction, so the line
  // of centres decides.
  S_VECTOR4 diff = Sub(a.point, b.point);
  if (diff.x == 0.0f && diff.y == 0.0f && diff.z == 0.0f) diff = *t;
  if (Dot(n, diff) < 0.0f) n = Mul(n, -1.0f);
  const uint32_t ka = FeatureKind(a.id);
  const uint32_t kb = FeatureKind(b.id);
  const bool kept = (ka == CE_FEATURE_FACE && kb == CE_FEATURE_CORNER) ||
                    (ka == CE_FEATURE_CORNER && kb == CE_FEATURE_FACE) ||
                    (ka == CE_FEATURE_EDGE && kb == CE_FEATURE_EDGE);
  // Other pairings, such as the face and face ids from FaceOnFace, lose their low three bits and
  // keep the rest.
  if (!kept) {
    a.id &= ~7u;
    b.id &= ~7u;
  }
  contact->pointA = a.point;
  contact->pointB = b.point;
  contact->normal = ce::Direction(n);
  contact->featureA = a.id;
  contact->featureB = b.id;
}

// Runs the three steps in their required order; the contact is left unwritten when the result is
// 0.
int32_t ContactsBoxBox(const S_ORIENTED_BOX* a, const S_ORIENTED_BOX* b, S_CE_CONTACT* contact) {
  S_CE_OBB_SAT sat;
  if (!RunObbSat(&sat, a, b)) return 0;
  ChooseObbSatAxis(&sat);
  const S_VECTOR4 t = Sub(b->centre, a->centre);
  BuildBoxBoxContact(&sat, contact, &t);
  return 1;
}

// Reads both objects as boxes without checking their type, so it must be called for box pairs
// only. FinishContactSet runs for a count of 0 too.
int32_t BoxBoxContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                            int32_t swapped) {
  set->marker = 0;
  const int32_t count = ContactsBoxBox(&first->data.box, &second->data.box, &set->contacts[0]);
  return FinishContactSet(set, count, swapped);
}

int32_t BoxBoxOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  return OverlapBoxBox(&first->data.box, &second->data.box);
}

int32_t BoxBoxPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                           const S_CE_OBJECT* second, S_VECTOR4* vector) {
  return PushOutBoxBox(pointFirst, pointSecond, &first->data.box, &second->data.box, vector);
}

}  // namespace hxgl
