/*
 * Decides whether a triangle meets a box and, on overlap, builds a contact point on each shape and
 * a normal. Oriented boxes are handled by carrying the triangle into the box's frame, so one axis
 * test serves them and plain bounds alike. The overlap query ends with that test. The contact path
 * lets the same test fill an S_CE_TRIBOX, picks the shallowest entry, builds the points from it
 * and carries them back to world space. Those steps must run in that order, because the choice
 * reads and rescales what the test stored.
 */
#include "engine/collision/pairs/triangle_box.h"

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/ray_casts.h"

namespace hxgl {

namespace {

using namespace ce;

// Edge axes fill rows 3 to 11 (3 + 3 * k + j), which leaves the last row for the triangle's
// normal.
constexpr int32_t kNormalAxis = 12;

// k must be 0 to 2; any value other than 0 or 1 selects z.
float Component(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float& Component(S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Box axis k crossed with e.
S_VECTOR4 CrossAxis(int32_t k, const S_VECTOR4& e) {
  // Component k of the result is zero, which later makes the facing bounds edge run along axis k.
  // The result is not normalised.
  if (k == 0) return {0.0f, -e.z, e.y, 0.0f};
  if (k == 1) return {e.z, 0.0f, -e.x, 0.0f};
  return {-e.y, e.x, 0.0f, 0.0f};
}

// The axis test, in the record's order; fills the record when given.
bool AxisTest(const S_PLANE_TRIANGLE& tri, const S_CE_AABB& b, S_CE_TRIBOX* record) {
  // Measured from the centre, the bounds cover the symmetric interval -r to r on an axis, so one
  // radius serves both sides.
  const S_VECTOR4 c = Mul(Add(b.max, b.min), 0.5f);
  const S_VECTOR4 h = Sub(b.max, c);
  const S_VECTOR4 v[3] = {Sub(tri.vertex[0], c), Sub(tri.vertex[1], c), Sub(tri.vertex[2], c)};
  const S_VECTOR4 e[3] = {Sub(v[1], v[0]), Sub(v[2], v[1]), Sub(v[0], v[2])};
  if (record != nullptr) {
    for (int32_t j = 0; j < 3; ++j) record->edge[j] = e[j];
  }
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t j = 0; j < 3; ++j) {
      const S_VECTOR4 a = CrossAxis(k, e[j]);
      const float p0 = Dot(v[0], a), p1 = Dot(v[1], a), p2 = Dot(v[2], a);
      const float lo = std::fmin(p0, std::fmin(p1, p2));
      const float hi = std::fmax(p0, std::fmax(p1, p2));
      const float r = h.x * std::fabs(a.x) + h.y * std::fabs(a.y) + h.z * std::fabs(a.z);
      // The comparisons are strict, so touching passes. Leaving here keeps later rows unwritten: a
      // record is usable only after a true result.
      if (lo > r || hi < -r) return false;
      if (record == nullptr) continue;
      // Still scaled by the axis' length. With h = (1, 1, 1) and a = (0, -4, 3), r is 7; corners
      // projecting to 4.5 at least and 20 at most store (-27, -2.5).
      float* sep = record->sep[3 + 3 * k + j];
      if (std::fabs(r) <= kCeEpsilon) {
        // A zero-length axis: never the push direction.
        sep[0] = -kCeHuge;
        sep[1] = -kCeHuge;
      } else {
        sep[0] = -r - hi;
        sep[1] = lo - r;
      }
    }
  }
  for (int32_t k = 0; k < 3; ++k) {
    const float p0 = Component(v[0], k), p1 = Component(v[1], k), p2 = Component(v[2], k);
    const float lo = std::fmin(p0, std::fmin(p1, p2));
    const float hi = std::fmax(p0, std::fmax(p1, p2));
    // Bounds axes have unit length, so these rows are true distances and need no rescaling later.
    const float hk = Component(h, k);
    if (lo > hk || hi < -hk) return false;
    if (record != nullptr) {
      record->sep[k][0] = -hk - hi;
      record->sep[k][1] = lo - hk;
    }
  }
  const S_VECTOR4 n = ce::Direction(tri.plane);
  const S_VECTOR4 back = Mul(n, -1.0f);
  S_VECTOR4 far, near;
  AabbSupport(&far, &b, &n);
  AabbSupport(&near, &b, &back);
  const float dFar = PlaneDistance(&tri.plane, &far);
  const float dNear = PlaneDistance(&tri.plane, &near);
  // Only two extreme corners strictly on the same side separate; a corner lying on the plane gives
  // a zero product and passes.
  if (dFar * dNear > 0.0f) return false;
  if (record != nullptr) {
    // Column 0 is the reach behind the plane, column 1 the reach in front: dFar 0.2 and dNear -1.8
    // store (-1.8, -0.2). This row is never rescaled, so the plane's normal must have unit length
    // for its depths to compare with the others.
    record->sep[kNormalAxis][0] = -std::fabs(dNear);
    record->sep[kNormalAxis][1] = -std::fabs(dFar);
  }
  return true;
}

// The triangle point for a bounds axis: its corner deepest towards the
// bounds, else where an edge from that corner enters them, else the corner
// clamped into them.
S_VECTOR4 TrianglePointOnBoundsAxis(const S_PLANE_TRIANGLE& tri, const S_CE_AABB& b,
                                    const S_VECTOR4& a) {
  const S_VECTOR4 back = Mul(a, -1.0f);
  const int32_t i = TriangleSupportVertex(&tri, &back);
  const S_VECTOR4& corner = tri.vertex[i];
  if (PointInAabb(&b, &corner)) return corner;
  const int32_t j = (i + 1) % 3;
  const int32_t k = (i + 2) % 3;
  // The two edges at the deepest corner are tried before the one opposite it, so a hit close to
  // that corner is preferred.
  const int32_t edges[3][2] = {{i, j}, {i, k}, {j, k}};
  for (const auto& edge : edges) {
    const S_CE_SEGMENT segment = {tri.vertex[edge[0]], tri.vertex[edge[1]]};
    S_CE_RAY ray;
    SegmentToRay(&ray, &segment);
    S_VECTOR4 hit, normal;
    if (RayCastAabb(&hit, &normal, &b, &ray)) return hit;
  }
  S_VECTOR4 clamped;
  AabbClosestPoint(&clamped, &b, &corner);
  return clamped;
}

// Both points and the unit normal for the chosen axis, in the bounds' frame.
void TriangleAabbPoints(const S_CE_TRIBOX& record, int32_t index, float depth, const S_VECTOR4& a,
                        S_VECTOR4* onBox, S_VECTOR4* onTriangle, S_VECTOR4* normal) {
  const S_CE_AABB& b = *record.bounds;
  const S_PLANE_TRIANGLE& tri = *record.triangle;
  S_VECTOR4 bp, tp;
  if (index < 3) {
    tp = TrianglePointOnBoundsAxis(tri, b, a);
    // depth is zero or negative, so this steps along a to the bounds' face. With a = (1, 0, 0),
    // depth -0.25 and tp.x 0.75, bp.x becomes 1.0.
    bp = Sub(tp, Mul(a, depth));
  } else if (index == kNormalAxis) {
    AabbSupport(&bp, &b, &a);
    // Projecting the bounds' deepest corner keeps the two points apart along the plane's normal
    // alone.
    ProjectOntoPlane(&tp, &tri.plane, &bp);
  } else {
    // The bounds edge facing the triangle against the triangle's edge.
    S_CE_SEGMENT boxEdge;
    // The edge spans the bounds where a is nearly zero and sits on the facing side elsewhere: a =
    // (0, 1, -1) gives the edge along x at max y, min z. ChooseTriangleAabbAxis has already
    // snapped axes with two such components, so this cannot become a face diagonal.
    for (int32_t c = 0; c < 3; ++c) {
      const float ac = Component(a, c);
      if (std::fabs(ac) <= kCeEpsilon) {
        Component(boxEdge.start, c) = Component(b.min, c);
        Component(boxEdge.end, c) = Component(b.max, c);
      } else {
        const float fixed = ac > 0.0f ? Component(b.max, c) : Component(b.min, c);
        Component(boxEdge.start, c) = fixed;
        Component(boxEdge.end, c) = fixed;
      }
    }
    boxEdge.start.w = 0.0f;
    boxEdge.end.w = 0.0f;
    const int32_t j = (index - 3) % 3;
    S_CE_SEGMENT triEdge;
    TriangleEdge(&triEdge, &tri, j);
    const S_CE_SEGMENT* pair[2] = {&boxEdge, &triEdge};
    ClosestPointsSegmentSegment(pair, &tp, &bp, nullptr);
  }
  S_VECTOR4 n = ce::UnitOrZero(a);
  // Coincident points give no direction, so the sign comes from the centres instead: from the
  // bounds towards the triangle.
  if (PointsCoincide(&bp, &tp)) {
    S_VECTOR4 centroid;
    TriangleCentroid(&centroid, &tri);
    const S_VECTOR4 centre = Mul(Add(b.max, b.min), 0.5f);
    if (Dot(Sub(centre, centroid), n) > 0.0f) n = Mul(n, -1.0f);
  } else if (Dot(Sub(bp, tp), n) < 0.0f) {
    n = Mul(n, -1.0f);
  }
  *onBox = Point(bp);
  *onTriangle = Point(tp);
  *normal = n;
}

// The triangle moved into the box's frame, where the box is the bounds
// (+e, -e); the plane is made anew from the moved corners.
void IntoBoxFrame(S_PLANE_TRIANGLE* local, S_CE_AABB* bounds, const S_ORIENTED_BOX* box,
                  const S_PLANE_TRIANGLE* triangle) {
  S_VECTOR4 corners[3];
  for (int32_t k = 0; k < 3; ++k) {
    const S_VECTOR4 rel = Sub(triangle->vertex[k], box->centre);
    BoxToLocal(&corners[k], box, &rel);
  }
  TriangleSetWithPlane(local, &corners[0], &corners[1], &corners[2]);
  const S_VECTOR4& e = box->half_extents;
  *bounds = {{e.x, e.y, e.z, 0.0f}, {-e.x, -e.y, -e.z, 0.0f}};
}

}  // namespace

bool OverlapTriangleAabb(const S_PLANE_TRIANGLE* triangle, const S_CE_AABB* bounds) {
  return AxisTest(*triangle, *bounds, nullptr);
}

bool RunTriangleAabbSat(S_CE_TRIBOX* record) {
  return AxisTest(*record->triangle, *record->bounds, record);
}

// Call once per filled record: edge rows are divided by their axis' length in place, and a second
// call would divide them again.
bool ChooseTriangleAabbAxis(S_CE_TRIBOX* record, int32_t* index, int32_t* side, float* depth,
                            S_VECTOR4* axis) {
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t j = 0; j < 3; ++j) {
      float* sep = record->sep[3 + 3 * k + j];
      // An exact comparison works because the axis test stored this very constant. It also keeps
      // zero-length axes away from the division below.
      if (sep[0] == -kCeHuge) continue;
      const S_VECTOR4 a = CrossAxis(k, record->edge[j]);
      // For a = (0, -4, 3) the length is 5, so a stored -2.5 becomes a depth of -0.5.
      const float inverse = 1.0f / std::sqrt(Dot(a, a));
      sep[0] *= inverse;
      sep[1] *= inverse;
    }
  }
  int32_t best = -1;
  int32_t bestSide = 1;
  float bestValue = -kCeHuge;
  // Overlap depths are at most zero, so the greatest is the shallowest. Strict comparisons let the
  // earlier row win a tie, which favours bounds axes over edge axes and the normal.
  for (int32_t i = 0; i < kTriBoxAxisCount; ++i) {
    if (record->sep[i][1] > bestValue) {
      best = i;
      bestSide = 1;
      bestValue = record->sep[i][1];
    }
    if (record->sep[i][0] > bestValue) {
      best = i;
      bestSide = -1;
      bestValue = record->sep[i][0];
    }
  }
  // Comparisons with NaN are false, so such entries never win and best can stay -1.
  if (best < 0) return false;
  const S_PLANE_TRIANGLE& tri = *record->triangle;
  S_VECTOR4 a;
  if (best < 3) {
    a = {0.0f, 0.0f, 0.0f, 0.0f};
    Component(a, best) = static_cast<float>(bestSide);
  } else {
    if (best == kNormalAxis) {
      a = Mul(ce::Direction(tri.plane), static_cast<float>(bestSide));
    } else {
      a = CrossAxis((best - 3) / 3, record->edge[(best - 3) % 3]);
    }
    S_VECTOR4 centroid;
    TriangleCentroid(&centroid, &tri);
    const S_VECTOR4 centre = Mul(Add(record->bounds->max, record->bounds->min), 0.5f);
    // The sign of a crossing depends on edge direction, so the vector is turned by the centres.
    // bestSide is left as the column that won.
    if (Dot(Sub(centroid, centre), a) < 0.0f) a = Mul(a, -1.0f);
    // A nearly axial axis is that bounds axis.
    for (int32_t k = 0; k < 3; ++k) {
      const float u = Component(a, (k + 1) % 3);
      const float w = Component(a, (k + 2) % 3);
      if (std::fabs(u) <= kCeEpsilon && std::fabs(w) <= kCeEpsilon) {
        const float s = Component(a, k) > 0.0f ? 1.0f : -1.0f;
        a = {0.0f, 0.0f, 0.0f, 0.0f};
        Component(a, k) = s;
        // The new index sends TriangleAabbPoints down its bounds-axis branch, which needs a to be
        // a unit axis.
        best = k;
        break;
      }
    }
  }
  *index = best;
  *side = bestSide;
  *depth = bestValue;
  *axis = a;
  return true;
}

bool OverlapBoxTriangle(const S_PLANE_TRIANGLE* triangle, const S_ORIENTED_BOX* box) {
  S_PLANE_TRIANGLE local;
  S_CE_AABB bounds;
  IntoBoxFrame(&local, &bounds, box, triangle);
  return OverlapTriangleAabb(&local, &bounds);
}

bool PushOutBoxTriangle(S_VECTOR4* onBox, S_VECTOR4* onTriangle, const S_ORIENTED_BOX* box,
                        const S_PLANE_TRIANGLE* triangle, S_VECTOR4* normal) {
  S_PLANE_TRIANGLE local;
  S_CE_AABB bounds;
  IntoBoxFrame(&local, &bounds, box, triangle);
  // The record borrows both locals and starts unfilled, so its pointers must be set before the
  // axis test runs.
  S_CE_TRIBOX record;
  record.bounds = &bounds;
  record.triangle = &local;
  if (!RunTriangleAabbSat(&record)) return false;
  int32_t index = 0, side = 0;
  float depth = 0.0f;
  S_VECTOR4 axis;
  if (!ChooseTriangleAabbAxis(&record, &index, &side, &depth, &axis)) return false;
  S_VECTOR4 bp, tp, n;
  TriangleAabbPoints(record, index, depth, axis, &bp, &tp, &n);
  BoxToWorldPoint(onBox, box, &bp);
  BoxToWorldPoint(onTriangle, box, &tp);
  // The normal is only rotated, while the points also take the box's position.
  if (normal != nullptr) BoxToWorldDirection(normal, box, &n);
  return true;
}

// The first object must hold a box and the second a triangle; the types are not checked here. The
// overlap query takes them in swapped order, the push-out does not.
int32_t BoxTriangleOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  return OverlapBoxTriangle(&second->data.triangle, &first->data.box);
}

int32_t BoxTrianglePushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                S_VECTOR4* vector) {
  return PushOutBoxTriangle(pointFirst, pointSecond, &first->data.box, &second->data.triangle,
                            vector);
}

}  // namespace hxgl
