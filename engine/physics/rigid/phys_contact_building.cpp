/*
 * Maintains the contact manifold of one graph edge. Single narrow-phase points can be widened by
 * clipping faces or parallel edges and stripped of duplicates; UpdateManifold then merges points
 * into the edge's constraints, RefreshManifold re-derives those no point matched, and
 * ReduceManifold keeps at most five and hands them to the graph. They must run in that order,
 * because they communicate through the matched and valid flags. The pair of feature ids is a
 * contact's identity throughout, so both sides must encode features alike. Normals run from A
 * towards B, with point A ahead of point B when the bodies overlap.
 */
#include "engine/physics/rigid/phys_contact_building.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

using ce::Add;
using ce::Cross;
using ce::Direction;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

constexpr float kShortEdge = 0.000011920929f;
constexpr float kParallelCosSquared = 0.99969542f;  // within 1 degree
constexpr float kEdgeNormalCos = 0.9848077f;        // within 10 degrees
constexpr float kLineDeterminant = 1e-14f;
constexpr float kFarContact = 1e20f;
constexpr float kManifoldTurn = 0.0314159282f;      // pi / 100
constexpr int32_t kClipCapacity = 16;
constexpr int32_t kManifoldCapacity = 64;

uint32_t VertexFeature(uint32_t id) { return (id << 3) | PHYS_FEATURE_VERTEX; }

// Sorting the ids makes the feature independent of direction: (5, 2) and (2, 5) encode the same
// edge. The smaller id occupies bits 3 to 16, so it must stay below 16384 to keep clear of the
// larger one.
uint32_t EdgeFeature(uint32_t first, uint32_t second) {
  const uint32_t lo = std::min(first, second), hi = std::max(first, second);
  return PHYS_FEATURE_EDGE | (lo << 3) | (hi << 17);
}

float LengthOf(const S_VECTOR4& v) { return std::sqrt(Dot(v, v)); }

PhysContactPoint MakePoint(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& n, uint32_t fa,
                           uint32_t fb) {
  PhysContactPoint p;
  p.pointA = Point(a);
  p.pointB = Point(b);
  p.normal = Direction(n);
  p.featureA = fa;
  p.featureB = fb;
  return p;
}

// Point A and point B exchanged, the normal turned round.
void Mirror(PhysContactPoint* p) {
  std::swap(p->pointA, p->pointB);
  std::swap(p->featureA, p->featureB);
  p->normal = Mul(p->normal, -1.0f);
}

// The outward normal of a face polygon's edge k (orientation taken from
// the polygon itself, so either winding clips the same).
S_VECTOR4 SideNormal(const S_CE_SHAPEDESC* face, int32_t k, const S_VECTOR4& normal) {
  // Needs at least three points, since the winding is read from the first corner. For a square
  // that runs counter-clockwise seen from the normal's side, edge x normal already points outward
  // and the factor is +1; the other winding gives -1.
  const int32_t n = face->count;
  const S_VECTOR4& p0 = face->points[0];
  const float winding = Dot(Cross(Sub(face->points[1], p0), Sub(face->points[2], p0)), normal) >= 0.0f ? 1.0f : -1.0f;
  const S_VECTOR4 edge = Sub(face->points[(k + 1) % n], face->points[k]);
  return Mul(UnitOrZero(Cross(edge, normal)), winding);
}

// A polygon vertex and the feature of the polygon edge leaving it: an edge
// of the incident shape, or (rEdge >= 0) an edge of the reference face.
struct ClipVertex {
  PhysClipPoint point;
  uint32_t edgeFeature;
  int32_t rEdge;
};

}  // namespace

// --- 1. Descriptors and point sets ---

bool DescribeContactFeature(S_CE_SHAPEDESC* out, const S_CE_OBJECT* object, uint32_t feature) {
  if (object == nullptr) return false;
  const CeDescribeFn describe = ShapeDescribeTable()[object->shapeType];
  if (describe == nullptr) return false;
  *out = {};
  // The descriptor is input as well as output: the shape's describe function gets only this
  // pointer, so object and feature must be set after the clearing and before the call.
  out->object = object;
  out->feature = feature;
  describe(out);
  return out->count > 0;
}

// Compacts in place: kept never exceeds i, so no unread point is overwritten. The first of equal
// feature pairs survives and the order holds, so P, Q, P becomes P, Q and 2 is returned.
int32_t RemoveDuplicateContacts(PhysContactPoint* points, int32_t count) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool seen = false;
    for (int32_t k = 0; k < kept && !seen; ++k) {
      seen = points[k].featureA == points[i].featureA && points[k].featureB == points[i].featureB;
    }
    if (!seen) points[kept++] = points[i];
  }
  return kept;
}

// --- 2. Expanding narrow-phase points ---

int32_t ClipPolygonAgainstFace(const S_CE_SHAPEDESC* reference, const S_CE_SHAPEDESC* incident, float t,
                               PhysClipPoint* out, int32_t capacity) {
  // Cuts the incident polygon by one side plane of the reference face after another, carrying
  // feature ids along so that each resulting point can be recognised in a later step.
  const int32_t nR = reference->count;
  const int32_t nI = incident->count;
  if (nR < 3 || nI < 1) return 0;
  const S_VECTOR4 normal = UnitOrZero(reference->normal);
  const uint32_t face = reference->feature;
  // Each clip edge adds at most one vertex.
  ClipVertex poly[kClipCapacity], next[kClipCapacity];
  int32_t m = 0;
  const S_VECTOR4 sink = Mul(UnitOrZero(incident->normal), -incident->radius);
  for (int32_t j = 0; j < nI && j < 4; ++j) {
    const S_VECTOR4 p = incident->radius != 0.0f ? Add(incident->points[j], sink) : Direction(incident->points[j]);
    poly[m++] = {{p, face, VertexFeature(incident->ids[j])},
                 EdgeFeature(incident->ids[j], incident->ids[(j + 1) % nI]),
                 -1};
  }
  // Two points form an open segment and one point has no edge at all, so the last vertex gets no
  // closing edge. This is settled before clipping and holds even if a polygon later shrinks to two
  // vertices.
  const bool closed = m >= 3;
  for (int32_t i = 0; i < nR && m > 0; ++i) {
    const S_VECTOR4 side = SideNormal(reference, i, normal);
    const S_VECTOR4& origin = reference->points[i];
    const uint32_t rEdgeFeature = EdgeFeature(reference->ids[i], reference->ids[(i + 1) % nR]);
    float d[kClipCapacity];
    for (int32_t j = 0; j < m; ++j) d[j] = Dot(Sub(poly[j].point.position, origin), side);
    int32_t n = 0;
    const int32_t edges = closed ? m : m - 1;
    for (int32_t j = 0; j < m; ++j) {
      const ClipVertex& cur = poly[j];
      // Distances within t of the side plane count as neither in nor out. Such a vertex is kept
      // and starts no crossing, which avoids a near duplicate beside it: with t = 0.01, an edge
      // from 0.005 to 0.5 keeps its start and adds nothing.
      const bool curOut = d[j] > t;
      const bool curIn = d[j] < -t;
      const bool hasEdge = j < edges;
      const int32_t jn = (j + 1) % m;
      const bool nextOut = hasEdge && d[jn] > t;
      const bool nextIn = hasEdge && d[jn] < -t;
      if (!curOut && n < kClipCapacity) {
        ClipVertex kept = cur;
        // The polygon leaves the side plane at this vertex, so its next edge runs along the
        // reference edge and takes that edge's label.
        if (!curIn && nextOut) {
          kept.edgeFeature = rEdgeFeature;
          kept.rEdge = i;
        }
        next[n++] = kept;
      }
      if (((curIn && nextOut) || (curOut && nextIn)) && n < kClipCapacity) {
        const ClipVertex& to = poly[jn];
        // The two distances have opposite signs here, so the divisor is not zero. From -1 to 3 the
        // crossing lies at s = 0.25.
        const float s = d[j] / (d[j] - d[jn]);
        ClipVertex x;
        x.point.position = Add(cur.point.position, Mul(Sub(to.point.position, cur.point.position), s));
        if (cur.rEdge < 0) {
          x.point.featureR = rEdgeFeature;
          x.point.featureI = cur.edgeFeature;
        } else {
          // Two reference edges meet at the reference vertex they share.
          const int32_t shared = cur.rEdge == (i + 1) % nR ? (i + 1) % nR : i;
          // With four edges, clipping by edge 3 a piece that lies on edge 0 gives vertex 0, and
          // one that lies on edge 2 gives vertex 3.
          x.point.featureR = VertexFeature(reference->ids[shared]);
          x.point.featureI = incident->feature;
        }
        // On the way out the polygon continues along the reference edge; on the way in it
        // continues along the rest of the edge just cut.
        if (curIn) {
          x.edgeFeature = rEdgeFeature;
          x.rEdge = i;
        } else {
          x.edgeFeature = cur.edgeFeature;
          x.rEdge = cur.rEdge;
        }
        next[n++] = x;
      }
    }
    std::copy(next, next + n, poly);
    m = n;
  }
  const int32_t written = std::min(m, capacity);
  for (int32_t k = 0; k < written; ++k) out[k] = poly[k].point;
  return written;
}

int32_t ClipFaceContact(const S_CE_OBJECT* a, const S_CE_OBJECT* b, const PhysContactPoint* point, float t,
                        PhysContactPoint* out, int32_t capacity) {
  if (capacity <= 0) return 0;
  S_CE_SHAPEDESC descA, descB;
  // An edge on A makes B the reference face. The points are then built with B first, and Mirror
  // restores the A, B order of the result.
  const bool swap = PhysFeatureKind(point->featureA) == PHYS_FEATURE_EDGE;
  const bool described = DescribeContactFeature(&descA, a, point->featureA) &&
                         DescribeContactFeature(&descB, b, point->featureB);
  // Only addresses are taken here: a descriptor may be unfilled when describing failed, so the
  // test below checks `described` before it reads count.
  const S_CE_SHAPEDESC* reference = swap ? &descB : &descA;
  const S_CE_SHAPEDESC* incident = swap ? &descA : &descB;
  // A feature whose description cannot be clipped (a triangle's face is
  // described by its centroid alone) keeps the narrow phase's point.
  if (!described || reference->count < 3) {
    out[0] = *point;
    return 1;
  }
  PhysClipPoint clipped[kClipCapacity];
  const int32_t n = ClipPolygonAgainstFace(reference, incident, t, clipped, kClipCapacity);
  const S_VECTOR4 normal = UnitOrZero(reference->normal);
  int32_t written = 0;
  for (int32_t k = 0; k < n && written < capacity; ++k) {
    const S_VECTOR4& p = clipped[k].position;
    const float depth = Dot(Sub(reference->points[0], p), normal);
    // Points above the reference plane are dropped, so the result can be empty although a point
    // came in. The negated test also drops NaN. With the plane at y = 0 facing up, a point at y =
    // -0.02 has depth 0.02 and its partner is placed at y = 0.
    if (!(depth >= 0.0f)) continue;
    PhysContactPoint& c = out[written++];
    c = MakePoint(Add(p, Mul(normal, depth)), p, normal, clipped[k].featureR, clipped[k].featureI);
    if (swap) Mirror(&c);
  }
  return written;
}

bool IsParallelRoundedEdgePair(const S_CE_OBJECT* a, const S_CE_OBJECT* b, uint32_t featureA, uint32_t featureB,
                               S_CE_SHAPEDESC* descA, S_CE_SHAPEDESC* descB) {
  if (PhysFeatureKind(featureA) != PHYS_FEATURE_EDGE || PhysFeatureKind(featureB) != PHYS_FEATURE_EDGE) return false;
  if (!DescribeContactFeature(descA, a, featureA) || !DescribeContactFeature(descB, b, featureB)) return false;
  if (descA->count < 2 || descB->count < 2 || descA->radius == 0.0f || descB->radius == 0.0f) return false;
  const S_VECTOR4 u = Sub(descA->points[1], descA->points[0]);
  const S_VECTOR4 v = Sub(descB->points[1], descB->points[0]);
  const float uv = Dot(u, v);
  // Compares the squared cosine, which spares the square roots and accepts opposite directions as
  // parallel. A zero-length edge gives NaN, which compares false.
  return uv * uv / (Dot(u, u) * Dot(v, v)) > kParallelCosSquared;
}

int32_t ClipParallelEdges(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, float t, PhysContactPoint* out) {
  const S_VECTOR4 a0 = Direction(a->points[0]), a1 = Direction(a->points[1]);
  const S_VECTOR4 b0 = Direction(b->points[0]), b1 = Direction(b->points[1]);
  const float length = LengthOf(Sub(a1, a0));
  const S_VECTOR4 u = UnitOrZero(Sub(a1, a0));
  const S_VECTOR4 w = UnitOrZero(Sub(b1, b0));
  // Both edges are measured along A's axis from a0, and the ends of B are sorted so that s[0] is
  // the lower one whichever way B runs.
  float s[2] = {Dot(Sub(b0, a0), u), Dot(Sub(b1, a0), u)};
  S_VECTOR4 ends[2] = {b0, b1};
  uint16_t ids[2] = {b->ids[0], b->ids[1]};
  if (s[1] < s[0]) {
    std::swap(s[0], s[1]);
    std::swap(ends[0], ends[1]);
    std::swap(ids[0], ids[1]);
  }
  // The spans miss each other by more than t.
  if (s[0] - t > length || s[1] + t < 0.0f) return 0;
  int32_t written = 0;
  for (int32_t end = 0; end < 2; ++end) {
    // Each end of the overlap comes from the edge that stops first. With A of length 4 and B
    // spanning -1 to 3, the lower end is A's start and the upper end is B's end at 3; the other
    // edge supplies the projected partner and its edge feature.
    const bool fromB = end == 0 ? s[0] >= 0.0f : s[1] <= length;
    S_VECTOR4 pa, pb;
    uint32_t fa, fb;
    if (fromB) {
      pb = ends[end];
      pa = Add(a0, Mul(u, s[end]));
      fa = a->feature;
      fb = VertexFeature(ids[end]);
    } else {
      pa = end == 0 ? a0 : a1;
      pb = Add(b0, Mul(w, Dot(Sub(pa, b0), w)));
      fa = VertexFeature(a->ids[end]);
      fb = b->feature;
    }
    // Apart along the perpendicular between the two axes, by the radii.
    S_VECTOR4 across = UnitOrZero(Sub(pb, pa));
    // The axes meet at this end, so no direction lies between them and any perpendicular of A's
    // edge serves.
    if (Dot(across, across) == 0.0f) Vec3AnyPerpendicular(&across, &u);
    const S_VECTOR4 surfaceA = Add(pa, Mul(across, a->radius));
    const S_VECTOR4 surfaceB = Sub(pb, Mul(across, b->radius));
    const S_VECTOR4 apart = Sub(surfaceA, surfaceB);
    const float gap = LengthOf(apart);
    // Surfaces this close leave no reliable direction to normalise, so the end is skipped. The
    // result is 0, 1 or 2 points, and `out` needs room for two.
    if (gap < t) continue;
    out[written++] = MakePoint(surfaceA, surfaceB, Mul(apart, 1.0f / gap), fa, fb);
  }
  return written;
}

// --- 3. Re-derivations ---

bool FacePointContact(const S_CE_SHAPEDESC* face, const S_CE_SHAPEDESC* vertex, float t, PhysContactPoint* out) {
  if (face->count < 1 || vertex->count < 1) return false;
  const S_VECTOR4 n = UnitOrZero(face->normal);
  // The point of the rounded vertex that reaches deepest against the face normal; with radius 0 it
  // is the vertex itself.
  const S_VECTOR4 surface = Sub(vertex->points[0], Mul(n, vertex->radius));
  const float dist = Dot(Sub(surface, face->points[0]), n);
  if (!(dist <= 0.0f)) return false;
  // A face described by fewer than three points has no sides to test, so only the plane decides.
  for (int32_t k = 0; k < face->count && face->count >= 3; ++k) {
    const S_VECTOR4 edge = Sub(face->points[(k + 1) % face->count], face->points[k]);
    // An edge this short gives no dependable side direction.
    if (LengthOf(edge) < kShortEdge) continue;
    if (Dot(Sub(surface, face->points[k]), SideNormal(face, k, n)) > t) return false;
  }
  *out = MakePoint(Sub(surface, Mul(n, dist)), surface, n, face->feature, vertex->feature);
  return true;
}

bool PointSegmentContact(const S_CE_SHAPEDESC* vertex, const S_CE_SHAPEDESC* segment, float t,
                         const S_VECTOR4& reference, PhysContactPoint* out) {
  if (vertex->count < 1 || segment->count < 2) return false;
  const S_VECTOR4 p = Direction(vertex->points[0]);
  const S_VECTOR4 a = Direction(segment->points[0]);
  const float length = LengthOf(Sub(segment->points[1], a));
  const S_VECTOR4 u = UnitOrZero(Sub(segment->points[1], a));
  const float s = Dot(Sub(p, a), u);
  // s is not clamped: up to t beyond an end the contact uses a point on the extended line.
  if (s < -t || s > length + t) return false;
  const S_VECTOR4 c = Add(a, Mul(u, s));
  const float reach = vertex->radius + segment->radius;
  const S_VECTOR4 toC = Sub(c, p);
  if (Dot(toC, toC) > reach * reach) return false;
  S_VECTOR4 n = UnitOrZero(toC);
  // The centre lies on the segment's axis, so the direction is arbitrary; the reference normal
  // picks the sign and keeps the contact from flipping between steps.
  if (Dot(n, n) == 0.0f) {
    Vec3AnyPerpendicular(&n, &u);
    n = Direction(n);
    if (Dot(n, reference) < 0.0f) n = Mul(n, -1.0f);
  }
  *out = MakePoint(Add(p, Mul(n, vertex->radius)), Sub(c, Mul(n, segment->radius)), n, vertex->feature,
                   segment->feature);
  return true;
}

bool PointPointContact(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, PhysContactPoint* out) {
  if (a->count < 1 || b->count < 1) return false;
  const S_VECTOR4 ca = Direction(a->points[0]), cb = Direction(b->points[0]);
  const S_VECTOR4 between = Sub(cb, ca);
  const float reach = a->radius + b->radius;
  if (LengthOf(between) > reach) return false;
  const S_VECTOR4 n = UnitOrZero(between);
  const S_VECTOR4 pa = Add(ca, Mul(n, a->radius));
  const S_VECTOR4 pb = Sub(cb, Mul(n, b->radius));
  // This also catches coincident centres: the normal is then zero, both points equal the shared
  // centre and their distance is 0.
  if (LengthOf(Sub(pa, pb)) < kShortEdge) return false;
  *out = MakePoint(pa, pb, n, a->feature, b->feature);
  return true;
}

bool EdgeEdgeContact(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, const S_VECTOR4& reference, float t,
                     PhysContactPoint* out) {
  if (a->count < 2 || b->count < 2) return false;
  const S_VECTOR4 p1 = Direction(a->points[0]), d1 = Sub(a->points[1], p1);
  const S_VECTOR4 p2 = Direction(b->points[0]), d2 = Sub(b->points[1], p2);
  const S_VECTOR4 r = Sub(p1, p2);
  const float aa = Dot(d1, d1), bb = Dot(d1, d2), cc = Dot(d2, d2), dd = Dot(d1, r), ee = Dot(d2, r);
  // det equals |d1|^2 |d2|^2 sin^2 of the angle between the edges, so it vanishes for parallel
  // ones, where the closest points are not unique.
  const float det = aa * cc - bb * bb;
  if (std::fabs(det) < kLineDeterminant) return false;
  const float s = (bb * ee - cc * dd) / det;
  const float u = (aa * ee - bb * dd) / det;
  // Beyond an end only within t of that end.
  auto within = [t](float param, float len) {
    // The overshoot is turned into a length before it is compared with t: parameter 1.1 on an edge
    // of length 2 is 0.2 past the end.
    if (param < 0.0f) return -param * len <= t;
    if (param > 1.0f) return (param - 1.0f) * len <= t;
    return true;
  };
  if (!within(s, std::sqrt(aa)) || !within(u, std::sqrt(cc))) return false;
  const S_VECTOR4 ca = Add(p1, Mul(d1, s)), cb = Add(p2, Mul(d2, u));
  const float gap = LengthOf(Sub(cb, ca));
  const bool rounded = a->radius != 0.0f || b->radius != 0.0f;
  S_VECTOR4 n;
  if (!rounded) {
    if (gap < t) return false;
    // Crossed sharp edges: A's edge lies past B's along the normal.
    n = Mul(Sub(ca, cb), 1.0f / gap);
  } else {
    if (gap > a->radius + b->radius) return false;
    // The axes nearly cross, so their difference gives no usable direction. The common
    // perpendicular replaces it, with its sign taken from the reference.
    if (gap <= t) {
      n = UnitOrZero(Cross(d1, d2));
      if (Dot(n, reference) < 0.0f) n = Mul(n, -1.0f);
    } else {
      n = Mul(Sub(cb, ca), 1.0f / gap);
    }
  }
  // The contact survives only while its normal stays within 10 degrees of the old one. For sharp
  // edges this also ends the contact once they have parted, because ca - cb then points the other
  // way.
  const float along = Dot(n, reference);
  if (!(along >= kEdgeNormalCos)) return false;
  *out = MakePoint(Add(ca, Mul(n, a->radius)), Sub(cb, Mul(n, b->radius)), n, a->feature, b->feature);
  return true;
}

// Treats the cell as a right triangle over the x-z plane, with points[0] as the origin, width w
// along x and height h along z.
bool CellPointContact(const S_CE_SHAPEDESC* cell, const S_CE_SHAPEDESC* vertex, PhysContactPoint* out) {
  if (cell->count < 3 || vertex->count < 1) return false;
  const S_VECTOR4 c = cell->points[0];
  const float w = cell->points[2].x - cell->points[1].x;
  const float h = cell->points[1].z - cell->points[0].z;
  if (!(w > 0.0f)) return false;
  const float margin = 0.05f * w;
  // Converts the margin, measured at right angles to the diagonal, into an offset along z: for w =
  // h = 1 the margin is 0.05 and e about 0.0707.
  const float e = margin * std::sqrt(w * w + h * h) / w;
  const S_VECTOR4 p = Direction(vertex->points[0]);
  const float x = p.x - c.x, z = p.z - c.z;
  if (x < -margin || x > w + margin || z < -margin || z > h + margin) return false;
  const float slope = h / w;
  // The top four bits select the half of the cell: 0 and 1 lie on either side of the falling
  // diagonal, 2 and 3 on either side of the rising one. Other values get the bounding test alone.
  switch (cell->feature >> 28) {
    case 0:
      if (z > h - slope * x + e) return false;
      break;
    case 1:
      if (z < h - slope * x - e) return false;
      break;
    case 2:
      if (z < slope * x - e) return false;
      break;
    case 3:
      if (z > slope * x + e) return false;
      break;
    default:
      break;
  }
  const S_VECTOR4 n = Direction(cell->normal);
  const float d = Dot(Sub(p, c), n);
  // The test and point B use the same n.y * radius, so an accepted point B lies on or below the
  // plane. With n.y = 0.8 and radius 0.5 that offset is 0.4.
  if (d > n.y * vertex->radius) return false;
  *out = MakePoint(Sub(p, Mul(n, d)), Sub(p, Mul(n, n.y * vertex->radius)), n, cell->feature, vertex->feature);
  return true;
}

// --- 4. The manifold of one edge ---

namespace {

// The edge's constraints in list order, at most `capacity`.
int32_t EdgeConstraints(const PhysGraphEdge* edge, CPhysConstraint** out, int32_t capacity) {
  // An edge's constraints form one unbroken run in a linked list, starting at firstConstraint.
  // Only constraintCount marks the end, so the count and the run must change together.
  if (edge->firstConstraint == nullptr) return 0;
  CPhysPooledList<CPhysConstraint*>::Node* node = edge->firstConstraint->listNode;
  int32_t n = 0;
  for (int32_t k = 0; k < edge->constraintCount && n < capacity; ++k, node = node->next) out[n++] = node->value;
  return n;
}

CPhysContactConstraint* AsContact(CPhysConstraint* c) {
  return c->kind == PHYS_CONSTRAINT_CONTACT ? static_cast<CPhysContactConstraint*>(c) : nullptr;
}

// Replaces the geometry alone. Impulses, features and the basis flags stay, so a persisting
// contact keeps its warm start.
void Adopt(CPhysContactConstraint* contact, const PhysContactPoint& p) {
  contact->anchorA = Direction(p.pointA);
  contact->anchorB = Direction(p.pointB);
  contact->normal = Direction(p.normal);
}

// The re-derivation by the two feature kinds; false for the pairs that
// have none.
bool Rederive(const CPhysContactConstraint* c, float t, PhysContactPoint* out) {
  S_CE_SHAPEDESC a, b;
  if (!DescribeContactFeature(&a, c->entityA->collisionObject, c->featureA) ||
      !DescribeContactFeature(&b, c->entityB->collisionObject, c->featureB)) {
    return false;
  }
  const uint32_t ka = PhysFeatureKind(c->featureA), kb = PhysFeatureKind(c->featureB);
  // Stays false for pairs not listed below, such as face against edge, and RefreshManifold then
  // marks the contact invalid.
  bool ok = false;
  if (ka == PHYS_FEATURE_FACE && kb == PHYS_FEATURE_VERTEX) {
    ok = FacePointContact(&a, &b, t, out);
  } else if (ka == PHYS_FEATURE_VERTEX && kb == PHYS_FEATURE_FACE) {
    // The helper wants the face first, so the arguments are exchanged and Mirror puts the result
    // back into A, B order.
    ok = FacePointContact(&b, &a, t, out);
    if (ok) Mirror(out);
  } else if (ka == PHYS_FEATURE_VERTEX && kb == PHYS_FEATURE_EDGE) {
    ok = PointSegmentContact(&a, &b, t, c->normal, out);
  } else if (ka == PHYS_FEATURE_EDGE && kb == PHYS_FEATURE_VERTEX) {
    // Here the vertex belongs to B, so the stored normal is negated to run from vertex to segment
    // as the helper expects.
    ok = PointSegmentContact(&b, &a, t, Mul(c->normal, -1.0f), out);
    if (ok) Mirror(out);
  } else if (ka == PHYS_FEATURE_VERTEX && kb == PHYS_FEATURE_VERTEX) {
    ok = PointPointContact(&a, &b, out);
  } else if (ka == PHYS_FEATURE_EDGE && kb == PHYS_FEATURE_EDGE) {
    ok = EdgeEdgeContact(&a, &b, c->normal, t, out);
  } else if (ka == PHYS_FEATURE_CELL && kb == PHYS_FEATURE_VERTEX) {
    ok = CellPointContact(&a, &b, out);
  }
  return ok;
}

// Unit u and v across the normal: the frame carrying y onto it, turned by
// pi / 100 about it so that points lined up with the world axes do not tie.
void TangentFrame(const S_VECTOR4& normal, S_VECTOR4* u, S_VECTOR4* v) {
  const S_VECTOR4 y = {0.0f, 1.0f, 0.0f, 0.0f};
  const S_VECTOR4 x = {1.0f, 0.0f, 0.0f, 0.0f};
  const S_VECTOR4 z = {0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 arc, turn, q;
  QuatFromTwoVectors(&normal, &y, &arc);
  QuatFromAxisAngle(&turn, &normal, kManifoldTurn);
  QuatMul(&q, &turn, &arc);
  QuatRotateVec3(u, &x, &q);
  QuatRotateVec3(v, &z, &q);
}

}  // namespace

bool UpdateManifold(PhysGraphEdge* edge, const PhysContactPoint* points, int32_t count) {
  CPhysConstraint* existing[kManifoldCapacity];
  const int32_t n = EdgeConstraints(edge, existing, kManifoldCapacity);
  for (int32_t k = 0; k < n; ++k) {
    // Clearing both flags first leaves every contact without a point this step open to
    // RefreshManifold.
    if (CPhysContactConstraint* c = AsContact(existing[k])) c->matched = c->valid = 0;
  }
  CPhysEntity* a = edge->nodeA->entity;
  CPhysEntity* b = edge->nodeB->entity;
  CPhysScene* scene = a->scene;
  // All new contacts are inserted at this same position, which keeps the run unbroken; the first
  // of them becomes the head after the loop.
  CPhysConstraint* before = edge->firstConstraint;
  CPhysConstraint* firstNew = nullptr;
  int32_t inserted = 0;
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    PhysContactPoint p = points[i];
    // Adopt copies the normal as it stands, so a matched contact needs the turn that the
    // constructor gives a new one.
    if (Dot(Sub(p.pointA, p.pointB), p.normal) < 0.0f) p.normal = Mul(p.normal, -1.0f);
    CPhysContactConstraint* match = nullptr;
    // Only contacts from before this call are searched. Two input points with the same feature
    // pair and no match would both be inserted, so duplicates have to be removed beforehand.
    for (int32_t k = 0; k < n && match == nullptr; ++k) {
      CPhysContactConstraint* c = AsContact(existing[k]);
      if (c != nullptr && c->featureA == p.featureA && c->featureB == p.featureB) match = c;
    }
    if (match != nullptr) {
      Adopt(match, p);
      match->matched = match->valid = 1;
      continue;
    }
    CPhysContactConstraint* made = scene->InsertContactConstraint(a, b, before, &p);
    if (made == nullptr) {
      // Stops at the first failed insertion but still falls through to the update of head and
      // count, so the contacts already inserted belong to the edge.
      ok = false;
      break;
    }
    made->edge = edge;
    if (firstNew == nullptr) firstNew = made;
    ++inserted;
  }
  if (firstNew != nullptr) edge->firstConstraint = firstNew;
  edge->constraintCount += inserted;
  return ok;
}

void RefreshManifold(PhysGraphEdge* edge, float tolerance) {
  CPhysConstraint* all[kManifoldCapacity];
  const int32_t n = EdgeConstraints(edge, all, kManifoldCapacity);
  for (int32_t k = 0; k < n; ++k) {
    CPhysContactConstraint* c = AsContact(all[k]);
    // Matched contacts already hold this step's geometry.
    if (c == nullptr || c->matched != 0) continue;
    PhysContactPoint p;
    if (!Rederive(c, tolerance, &p)) {
      c->valid = 0;
      continue;
    }
    c->valid = 1;
    Adopt(c, p);
    if (LengthOf(Sub(p.pointA, p.pointB)) > kFarContact) {
      c->entityA->farContact = 1;
      c->entityB->farContact = 1;
    }
  }
}

int32_t ReduceManifold(PhysGraphEdge* edge) {
  CPhysConstraint* all[kManifoldCapacity];
  const int32_t n = EdgeConstraints(edge, all, kManifoldCapacity);
  float spread[kManifoldCapacity];
  S_VECTOR4 mean = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t k = 0; k < n; ++k) {
    const CPhysContactConstraint* c = AsContact(all[k]);
    if (c == nullptr) {
      spread[k] = 0.0f;
      continue;
    }
    const S_VECTOR4 d = Sub(c->anchorA, c->anchorB);
    spread[k] = Dot(d, d);
    // Each normal is turned to the side of the running sum, so opposed normals do not cancel. The
    // sum starts at zero, where the dot product is 0 and the first normal is added as it is.
    mean = Dot(mean, c->normal) >= 0.0f ? Add(mean, c->normal) : Sub(mean, c->normal);
  }
  mean = UnitOrZero(mean);
  if (Dot(mean, mean) == 0.0f) mean = {0.0f, 1.0f, 0.0f, 0.0f};
  S_VECTOR4 u, v;
  TangentFrame(mean, &u, &v);
  // The marked: smallest and largest along u and v, and the deepest.
  int32_t pick[5] = {-1, -1, -1, -1, -1};
  float best[5] = {0, 0, 0, 0, 0};
  for (int32_t k = 0; k < n; ++k) {
    const CPhysContactConstraint* c = AsContact(all[k]);
    if (c == nullptr || c->valid == 0) continue;
    const float du = Dot(c->anchorA, u), dv = Dot(c->anchorA, v);
    // Negated entries turn a search for the smallest into one for the largest: for du of 1, 3 and
    // -2, slot 0 picks -2 and slot 1 picks 3. Only a strictly larger value replaces a pick, so
    // ties go to the earlier contact.
    const float value[5] = {-du, du, -dv, dv, spread[k]};
    for (int32_t m = 0; m < 5; ++m) {
      if (pick[m] < 0 || value[m] > best[m]) {
        pick[m] = k;
        best[m] = value[m];
      }
    }
  }
  CPhysScene* scene = edge->nodeA->entity->scene;
  // More than the manifold can weigh (never with 32 new points a step and
  // five kept): the rest go.
  if (edge->constraintCount > n) scene->DeleteConstraints(all[n - 1]->listNode->next->value, edge->constraintCount - n);
  CPhysConstraint* kept[kManifoldCapacity];
  int32_t keptCount = 0;
  // One contact may hold several picks, so one to five survive if any is valid. Invalid contacts
  // were not eligible and are deleted here too. The surplus above had to go first, as it is
  // reached through all[n - 1], which this loop may delete.
  for (int32_t k = 0; k < n; ++k) {
    bool marked = false;
    for (int32_t m : pick) marked = marked || m == k;
    if (marked) {
      kept[keptCount++] = all[k];
    } else {
      scene->DeleteConstraints(all[k], 1);
    }
  }
  edge->constraintCount = keptCount;
  // Three rows per contact, as CPhysContactConstraint::BuildRows returns.
  edge->rowCount = 3 * keptCount;
  edge->firstConstraint = keptCount > 0 ? kept[0] : nullptr;
  if (keptCount == 0) {
    edge->activeStart = -1;
    return 0;
  }
  scene->graph->AppendActiveConstraints(edge, kept, keptCount);
  return keptCount;
}

}  // namespace hxgl
