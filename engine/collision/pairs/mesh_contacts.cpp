/*
 * Builds up to four world-space contacts between a partner shape and a triangle mesh.
 * RunContactQuery brings the partner into the mesh frame, walks the tree to collect candidates,
 * and hands them to the reduction of the partner's type. The reduction names the touching feature
 * on each side, keeps one candidate per pair of names, sorts by the distance between the points
 * and transforms the first four. A query record on the stack carries partner, mesh and candidates
 * between these steps, so concurrent queries share only what their callers pass in.
 */
#include "engine/collision/pairs/mesh_contacts.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/mesh_pairs.h"
#include "engine/collision/pairs/mesh_walk.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

using ce::Cross;
using ce::Direction;
using ce::Dot;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

// One tolerance decides whether points are equal, a point is on the plane and a point is on an
// edge, so the stages judge closeness alike.
constexpr float kFeatureTolerance = 0.0011920929f;
constexpr float kDegenerateLength = 0.000011920929f;
constexpr int32_t kMaxContacts = 4;
constexpr uint32_t kCornerBits = 0x1FFFFu;  // a finished vertex id keeps bits 0-16

bool SamePoint(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::fabs(a.x - b.x) <= kFeatureTolerance && std::fabs(a.y - b.y) <= kFeatureTolerance &&
         std::fabs(a.z - b.z) <= kFeatureTolerance;
}

// Keeps NaN and infinity away from the sort, whose comparisons need ordered keys, and from the
// contact normals.
bool Finite(const S_VECTOR4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Compares squares, which avoids the root.
bool HasLength(const S_VECTOR4& axis) { return Dot(axis, axis) > kDegenerateLength * kDegenerateLength; }

// The partner's own geometry can be measured against: no zero-length axis,
// no flat triangle.
bool UsablePartner(uint8_t type, const S_CE_SHAPE_DATA* p) {
  switch (type) {
    case CE_SHAPE_BOX:
      return HasLength(p->box.axis_x) && HasLength(p->box.axis_y) && HasLength(p->box.axis_z);
    case CE_SHAPE_CYLINDER:
    case CE_SHAPE_CAPSULE:
      // Capsules are read through the cylinder member too, so both shapes must keep their axis at
      // the same place.
      return HasLength(p->cylinder.axis);
    case CE_SHAPE_TRIANGLE: {
      // A copy, since refreshing the plane must not change the caller's partner.
      S_PLANE_TRIANGLE t = p->triangle;
      TriangleUpdatePlane(&t);
      return MeshTriangleHasPlane(t);
    }
    default:
      return true;
  }
}

// Only the low three bits change and the indices stay: 43 with kind 1 becomes 40 | 1 = 41.
uint32_t WithKind(uint32_t word, uint32_t kind) { return (word & ~7u) | kind; }

// A vertex or edge id holds its first index in 14 bits and its second in
// 15: on a mesh with more vertices than that the pair may not fit, and the
// feature is named by its face instead (which always fits) rather than by
// an id that names some other vertex.
bool IndicesFit(uint32_t first, uint32_t second) { return first <= 0x3FFFu && second <= 0x7FFFu; }

// A corner id also carries the next corner, which differs between triangles. Vertex 7 followed by
// 9 in one triangle and by 12 in another becomes the same id once the second index is cut, so
// duplicates are recognised.
uint32_t TrimCorner(uint32_t word) {
  return FeatureKind(word) == CE_FEATURE_CORNER ? word & kCornerBits : word;
}

// The visitor given to MeshWalkTree: Touches tests node bounds and Triangle handles a single
// triangle. Its context points into the query, which must outlive the walk.
struct ContactWalk {
  S_CE_MESH_TRIANGLE_CONTEXT context;
  uint8_t winding;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const {
    return MeshPartnerTouchesNode(context.partnerType, context.partner, node);
  }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t index, const S_CE_INDEX_TRIPLE& stored) const {
    // A triangle without a usable plane can neither be measured against nor named; false lets the
    // walk go on.
    if (!MeshTriangleHasPlane(tri)) return false;
    // The assembled triangle swaps its last two corners under the winding
    // flag; the indices follow so that vertexIndex[k] names vertex[k].
    const S_CE_INDEX_TRIPLE triple = WoundTriple(stored, winding);
    return OnTriangleContact(&context, &tri, &triple, index);
  }
};

// featureA for the partner; the box and the hull may change featureB too.
using PartnerFeatureFn = uint32_t (*)(const S_CE_SHAPE_DATA* partner, const S_CE_MESH_CANDIDATE& c,
                                      const S_VECTOR4& d, uint32_t* featureB);

uint32_t BoxFeatureA(const S_CE_SHAPE_DATA* p, const S_CE_MESH_CANDIDATE& c, const S_VECTOR4& d,
                     uint32_t* featureB) {
  uint32_t word = BoxFeature(&p->box, c.pointA, d);
  // The box's id and the mesh's id are adjusted as a pair, so featureB may leave here with another
  // kind.
  ReconcileFeatureIds(&word, featureB, &c);
  return word;
}

// The id is the same for every candidate, so duplicates are decided by the mesh feature alone: a
// sphere keeps one contact per mesh face, edge or corner.
uint32_t SphereFeatureA(const S_CE_SHAPE_DATA*, const S_CE_MESH_CANDIDATE&, const S_VECTOR4&, uint32_t*) {
  return MakeFeatureId(CE_FEATURE_CORNER, 0);
}

uint32_t CylinderFeatureA(const S_CE_SHAPE_DATA* p, const S_CE_MESH_CANDIDATE& c, const S_VECTOR4& d,
                          uint32_t*) {
  uint32_t word = 0;
  GetCylinderFeatureId(&p->cylinder, &c.pointA, &word, &d);
  return word;
}

uint32_t CapsuleFeatureA(const S_CE_SHAPE_DATA* p, const S_CE_MESH_CANDIDATE& c, const S_VECTOR4& d,
                         uint32_t*) {
  uint32_t word = 0;
  GetCapsuleFeatureId(&p->capsule, &c.pointA, &word, &d);
  return word;
}

uint32_t TriangleFeatureA(const S_CE_SHAPE_DATA*, const S_CE_MESH_CANDIDATE&, const S_VECTOR4&, uint32_t*) {
  // Constant as well, which leaves the mesh feature to tell the contacts apart.
  return 0;
}

uint32_t ConvexFeatureA(const S_CE_SHAPE_DATA* p, const S_CE_MESH_CANDIDATE& c, const S_VECTOR4& d,
                        uint32_t* featureB) {
  // The hull routine gets featureB's address because it may rename the mesh side too.
  return HullFeature(&p->convex, c.pointA, d, featureB);
}

bool ReduceWith(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set, PartnerFeatureFn partnerFeature) {
  const S_CE_MESH_CANDIDATES* candidates = &query->candidates;
  // Bounds the loop by the size of the records array below, whatever the count says.
  const int32_t total = candidates->count < kCeMeshCandidateCapacity ? candidates->count : kCeMeshCandidateCapacity;
  // Returns with the set untouched; RunContactQuery turns the false into a count of 0.
  if (total <= 0 || query->mesh == nullptr) return false;
  S_CE_FEATURE_RECORD records[kCeMeshCandidateCapacity];
  int32_t count = 0;
  for (int32_t i = 0; i < total; ++i) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[i];
    if (!MeshTriangleHasPlane(c.triangle) || !Finite(c.pointA) || !Finite(c.pointB)) continue;
    const S_VECTOR4 n = Direction(c.triangle.plane);
    // d points from the triangle to the partner. For a normal of +z, a partner point 0.1 below the
    // face gives a dot product of -1 and stays, while one above it is dropped. Coinciding points
    // take n itself, which gives 1 and drops them.
    const S_VECTOR4 d = SamePoint(c.pointA, c.pointB) ? n : UnitOrZero(Sub(c.pointA, c.pointB));
    // Only a partner point behind the face is a contact (equal points never).
    if (Dot(n, d) > 0.0f) continue;
    // Must come before the partner's feature, which may read and rewrite it.
    uint32_t featureB = MeshFeatureId(&c, &c.pointB);
    uint32_t featureA = partnerFeature(&query->partner, c, d, &featureB);
    featureA = TrimCorner(featureA);
    featureB = TrimCorner(featureB);
    bool seen = false;
    // The first candidate with a given pair of ids stays and later ones are dropped without
    // comparing distances. The scan is quadratic, but 64 candidates need at most 2016 comparisons.
    for (int32_t k = 0; k < count && !seen; ++k) {
      seen = records[k].featureA == featureA && records[k].featureB == featureB;
    }
    if (!seen) records[count++] = {featureA, featureB, i};
  }
  // Sorting precedes the cut to four, so the candidates with the smallest distance between their
  // points are the ones kept.
  SortFeatureRecords(records, count, candidates);
  const S_MATRIX44 world = ShapeMatrix(query->mesh->matrix);
  const int32_t written = count < kMaxContacts ? count : kMaxContacts;
  for (int32_t k = 0; k < written; ++k) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[records[k].candidate];
    S_CE_CONTACT& out = set->contacts[k];
    const S_VECTOR4 a = Point(c.pointA), b = Point(c.pointB);
    TransformPoint(&world, &a, &out.pointA);
    TransformPoint(&world, &b, &out.pointB);
    out.pointA.w = 1.0f;
    out.pointB.w = 1.0f;
    // The mesh-frame difference turned, not the difference of the world
    // points: far from the origin those round to one point on a shallow
    // contact, and the normal with them.
    const S_VECTOR4 apart = Sub(c.pointA, c.pointB);
    S_VECTOR4 turned;
    Vec3TransformNormal(&turned, &world, &apart);
    // Points from the triangle's point towards the partner's, normalised after the turn.
    out.normal = UnitOrZero(turned);
    out.featureA = records[k].featureA;
    out.featureB = records[k].featureB;
  }
  // May be 0 when every candidate was filtered out; the reduction still returns true.
  set->count = written;
  return true;
}

using ReduceFn = bool (*)(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set);

// The partner into the mesh frame, the walk, then the partner's reduction.
int32_t RunContactQuery(S_CE_CONTACT_SET* set, uint8_t type, const S_CE_SHAPE_DATA* partner,
                        const S_CE_MESH_DATA* mesh, ReduceFn reduce) {
  // Checked before the transform, so a flat or axis-less partner never reaches the walk.
  if (mesh == nullptr || !UsablePartner(type, partner)) return 0;
  S_CE_MESH_CONTACT_QUERY query;
  query.partnerType = type;
  query.mesh = mesh;
  // The query is not initialised as a whole, and the collector appends from count, so this must be
  // cleared before the walk.
  query.candidates.count = 0;
  if (!MeshShapeInMeshFrame(&query.partner, type, partner, mesh)) return 0;
  // The thickness is taken from the partner in the mesh frame, where the prism is built, so this
  // has to follow the transform.
  ContactWalk walk{{type, &query.partner, &query.candidates, MeshPartnerThickness(type, &query.partner)},
                   mesh->winding};
  MeshWalkTree(mesh, &walk);
  return reduce(&query, set) ? set->count : 0;
}

}  // namespace

// --- 1. Mesh feature ids ---

uint32_t MeshFeatureId(const S_CE_MESH_CANDIDATE* candidate, const S_VECTOR4* point) {
  const S_PLANE_TRIANGLE& t = candidate->triangle;
  // The low three bits are left free for the kind: triangle 5 gives 40.
  const uint32_t face = candidate->triangleIndex << 3;
  const float dist = Dot(*point, t.plane) + t.plane.w;
  // Written as a negated range so that a NaN distance also ends up off the plane.
  if (!(dist >= -kFeatureTolerance && dist <= kFeatureTolerance)) return face | kCeMeshOffPlane;
  const uint32_t* vi = candidate->vertexIndex;
  // Corners go before edges, because a corner also lies on two edges and would be named after one
  // of them.
  for (int k = 0; k < 3; ++k) {
    if (!SamePoint(*point, t.vertex[k])) continue;
    // The following corner is stored as well, so that ReconcileFeatureIds can turn the id into an
    // edge without going back to the triangle.
    const uint32_t next = vi[(k + 1) % 3];
    return IndicesFit(vi[k], next) ? MakeFeatureId(CE_FEATURE_CORNER, vi[k], next) : face | CE_FEATURE_FACE;
  }
  const S_VECTOR4 n = Direction(t.plane);
  for (int k = 0; k < 3; ++k) {
    const int m = (k + 1) % 3;
    // Lies in the plane at right angles to the edge, so off is the distance from the edge's line.
    // The line is not cut at the corners; the point is taken to be on the triangle already.
    const S_VECTOR4 edgeNormal = UnitOrZero(Cross(n, Sub(t.vertex[m], t.vertex[k])));
    const float off = Dot(Sub(*point, t.vertex[k]), edgeNormal);
    if (off >= -kFeatureTolerance && off <= kFeatureTolerance) {
      // Smaller index first, as SortEdgeFeatureId orders it; built so
      // directly, as the larger one need not fit the first field.
      const uint32_t lo = std::min(vi[k], vi[m]), hi = std::max(vi[k], vi[m]);
      // An edge 12 to 5 in one triangle and 5 to 12 in its neighbour both become 5, 12, so a
      // contact on the shared edge is counted once.
      return IndicesFit(lo, hi) ? MakeFeatureId(CE_FEATURE_EDGE, lo, hi) : face | CE_FEATURE_FACE;
    }
  }
  return face | CE_FEATURE_FACE;
}

void ReconcileFeatureIds(uint32_t* featureA, uint32_t* featureB, const S_CE_MESH_CANDIDATE* candidate) {
  // Both kinds are read before anything changes, so the branches judge the ids as they came in.
  // Pairs without a branch, such as edge with edge or face with face, keep their kinds.
  const uint32_t kindA = FeatureKind(*featureA);
  const uint32_t kindB = FeatureKind(*featureB);
  if (kindB == CE_FEATURE_EDGE && kindA == CE_FEATURE_CORNER) {
    *featureA = WithKind(*featureA, CE_FEATURE_EDGE);
    // The indices are still in corner order, so they are sorted to agree with ids made directly
    // from an edge.
    SortEdgeFeatureId(featureA);
  } else if (kindB == CE_FEATURE_EDGE && kindA == CE_FEATURE_FACE) {
    *featureB = WithKind(*featureB, CE_FEATURE_CORNER);
  } else if (kindB == CE_FEATURE_CORNER && kindA == CE_FEATURE_EDGE) {
    *featureB = WithKind(*featureB, CE_FEATURE_EDGE);
    // A mesh corner 12 followed by 5 now reads as edge 12, 5; sorting gives 5, 12, the id
    // MeshFeatureId builds for that edge.
    SortEdgeFeatureId(featureB);
  } else if (kindB == CE_FEATURE_CORNER && kindA == CE_FEATURE_CORNER) {
    *featureB = (candidate->triangleIndex << 3) | CE_FEATURE_FACE;
  } else if (kindB != CE_FEATURE_EDGE && kindB != CE_FEATURE_CORNER && kindA == CE_FEATURE_EDGE) {
    // A box edge on a face is taken at its corner; against a mesh edge it
    // stays an edge, the crossing pair the physics re-derives.
    *featureA = WithKind(*featureA, CE_FEATURE_CORNER);
  }
  *featureA = TrimCorner(*featureA);
  *featureB = TrimCorner(*featureB);
}

void SortFeatureRecords(S_CE_FEATURE_RECORD* records, int32_t count, const S_CE_MESH_CANDIDATES* candidates) {
  // The squared distance between the two points, computed anew for each comparison. The record's
  // candidate must be a valid index into items.
  auto key = [candidates](const S_CE_FEATURE_RECORD& r) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[r.candidate];
    const S_VECTOR4 d = Sub(c.pointA, c.pointB);
    return Dot(d, d);
  };
  // Insertion sort: stable and allocation-free for at most 64 records.
  for (int32_t i = 1; i < count; ++i) {
    // Held aside because the shifting below overwrites its slot.
    const S_CE_FEATURE_RECORD r = records[i];
    const float k = key(r);
    int32_t j = i;
    // The strict comparison stops at equal keys and so keeps their order. Keys 4, 1, 9 become 1,
    // 4, 9 by moving the 4 up one place.
    while (j > 0 && key(records[j - 1]) > k) {
      records[j] = records[j - 1];
      --j;
    }
    records[j] = r;
  }
}

// --- 2. The reductions ---

#define HXGL_MESH_REDUCTION(Name, Feature)                                  \
  bool Name(const S_CE_MESH_CONTACT_QUERY* query, S_CE_CONTACT_SET* set) { \
    return ReduceWith(query, set, Feature);                                \
  }
// Each line makes a plain function with the signature of ReduceFn, so it can be passed to
// RunContactQuery or stored in the table of ContactsMeshPartner.
HXGL_MESH_REDUCTION(ReduceContactsBox, BoxFeatureA)
HXGL_MESH_REDUCTION(ReduceContactsSphere, SphereFeatureA)
HXGL_MESH_REDUCTION(ReduceContactsCylinder, CylinderFeatureA)
HXGL_MESH_REDUCTION(ReduceContactsCapsule, CapsuleFeatureA)
HXGL_MESH_REDUCTION(ReduceContactsTriangle, TriangleFeatureA)
HXGL_MESH_REDUCTION(ReduceContactsConvex, ConvexFeatureA)
#undef HXGL_MESH_REDUCTION

// --- 3. The queries ---

#define HXGL_MESH_CONTACTS(Name, Shape, Type, Reduce)                                        \
  int32_t Name(S_CE_CONTACT_SET* set, const Shape* partner, const S_CE_MESH_DATA* mesh) {    \
    S_CE_SHAPE_DATA storage;                                                                 \
    return RunContactQuery(set, Type, AsShapeData(partner, &storage), mesh, Reduce);         \
  }
HXGL_MESH_CONTACTS(ContactsBoxMesh, S_ORIENTED_BOX, CE_SHAPE_BOX, ReduceContactsBox)
HXGL_MESH_CONTACTS(ContactsSphereMesh, S_CE_SPHERE, CE_SHAPE_SPHERE, ReduceContactsSphere)
HXGL_MESH_CONTACTS(ContactsCylinderMesh, S_CE_CYLINDER, CE_SHAPE_CYLINDER, ReduceContactsCylinder)
HXGL_MESH_CONTACTS(ContactsCapsuleMesh, S_CE_CAPSULE, CE_SHAPE_CAPSULE, ReduceContactsCapsule)
HXGL_MESH_CONTACTS(ContactsTriangleMesh, S_PLANE_TRIANGLE, CE_SHAPE_TRIANGLE, ReduceContactsTriangle)
HXGL_MESH_CONTACTS(ContactsConvexMesh, S_CE_CONVEX_DATA, CE_SHAPE_CONVEX, ReduceContactsConvex)
#undef HXGL_MESH_CONTACTS

int32_t ContactsMeshPartner(S_CE_CONTACT_SET* set, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                            const S_CE_MESH_DATA* mesh) {
  // By partner type, box (0) to convex (5).
  static constexpr ReduceFn kReductions[] = {ReduceContactsBox,     ReduceContactsSphere,   ReduceContactsCylinder,
                                             ReduceContactsCapsule, ReduceContactsTriangle, ReduceContactsConvex};
  // The table is indexed by the type's value. The assertion pins its two ends; the entries between
  // them must follow the enum's order.
  static_assert(CE_SHAPE_BOX == 0 && CE_SHAPE_CONVEX == 5);
  // A type above 5 would read past the table, so it yields no contacts.
  if (partnerType > CE_SHAPE_CONVEX) return 0;
  return RunContactQuery(set, partnerType, partner, mesh, kReductions[partnerType]);
}

// --- 4. The dispatch entry ---

int32_t MeshPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                              int32_t swapped) {
  set->marker = 1;
  // The mesh has to be the second object, since its data is read as a mesh without a look at its
  // type; the first is the partner.
  const int32_t count = ContactsMeshPartner(set, first->shapeType, &first->data, &second->data.mesh);
  // Several early exits return 0 without writing set->count, so the returned count is passed on
  // rather than the one in the set.
  return FinishContactSet(set, count, swapped);
}

}  // namespace hxgl
