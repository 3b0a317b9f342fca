/*
 * Builds a single contact for a pair of shapes: a surface point and a feature word for each, and a
 * normal running from the first towards the second. ConvexContactsEntry picks a routine by the two
 * shape types; the routine runs the pair's solver, returns 0 on a miss, and otherwise names the
 * features and fills the record through Finish. A feature is looked up along the shape's outward
 * direction, which is the normal for the first shape and its reverse for the second. Hull features
 * come from three steps that share one search record and must run in order: HullFeatureSearch,
 * ScanHullFaces, FinishHullFeature.
 */
#include "engine/collision/pairs/contact_sets.h"

#include <cmath>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/box_cylinder.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/pairs/triangle_pairs.h"
#include "engine/collision/shape_dispatch.h"

namespace hxgl {

namespace {

using namespace ce;

// An edge counts as lying across the contact direction within this.
constexpr float kEdgeAcross = 0.0016f;
// Every contact on a sphere gets this one constant word, wherever the point lies.
constexpr uint32_t kSphereFeature = MakeFeatureId(CE_FEATURE_CORNER, 0);  // 2
// Bits 0 to 16: the kind and the first id, without the second id.
constexpr uint32_t kLowBits = 0x1FFFFu;

// Clearing bit 1 and setting bits 0 and 2 makes the kind 5 whatever it was before; the id bits
// stay.
uint32_t Undetermined(uint32_t word) { return (word & ~2u) | CE_FEATURE_UNDETERMINED; }
bool IsDetermined(uint32_t word) { return FeatureKind(word) != CE_FEATURE_UNDETERMINED; }
uint32_t WithKind(uint32_t word, uint32_t kind) { return (word & ~7u) | kind; }
// Corner words from the box and hull lookups carry a neighbouring corner as second id, so that the
// search can turn them into edges. Once the pairing is over that id is dropped.
uint32_t TrimCorner(uint32_t word) {
  return FeatureKind(word) == CE_FEATURE_CORNER ? word & kLowBits : word;
}
// A triangle is one face: index 0, the upper bits as the record held them.
uint32_t TriangleFeature(uint32_t previous) { return previous & ~kLowBits; }

S_VECTOR4 Negated(const S_VECTOR4& v) { return Mul(v, -1.0f); }

// --- The hull feature search ---

// Inside the face or on one of its edges, within kCeEpsilon.
bool InsideOrOnFace(const S_PLANE_TRIANGLE& tri, const S_VECTOR4& p) {
  const S_VECTOR4 n = ce::Direction(tri.plane);
  for (int32_t k = 0; k < 3; ++k) {
    const S_VECTOR4& v = tri.vertex[k];
    // Edge cross normal points out of the face when the vertices run counter-clockwise about the
    // normal: edge (1,0,0) and normal (0,0,1) give (0,-1,0), away from an interior at positive y.
    // Distance from the plane is not tested here; FaceTest does that.
    const S_VECTOR4 outward = ce::UnitOrZero(ce::Cross(Sub(tri.vertex[(k + 1) % 3], v), n));
    if (Dot(outward, Sub(p, v)) > kCeEpsilon) return false;
  }
  return true;
}

// The point lies on the face and the direction is the face's normal.
bool FaceTest(const S_CE_FEATURE_SEARCH& s, const S_PLANE_TRIANGLE& tri) {
  const S_VECTOR4 n = ce::Direction(tri.plane);
  return std::fabs(PlaneDistance(&tri.plane, &s.point)) <= kCeEpsilon &&
         InsideOrOnFace(tri, s.point) && PointsCoincide(&s.dir, &n);
}

// One face of the scan; false stops the scan.
bool ScanFace(S_CE_FEATURE_SEARCH* s, uint32_t f) {
  const CConvexHull* hull = s->hull->hull;
  const S_PLANE_TRIANGLE tri = hull->FaceTriangle(f);
  // A face whose plane misses the point is passed over without touching the record, and the scan
  // goes on.
  if (std::fabs(PlaneDistance(&tri.plane, &s->point)) > kCeEpsilon) return true;
  const S_CE_INDEX_TRIPLE corners = hull->Face(f);
  const uint32_t face = MakeFeatureId(CE_FEATURE_FACE, f);
  // The face is the starting answer; the loop narrows it to the first corner or edge that fits.
  s->hullFeature = face;
  const S_VECTOR4 n = ce::Direction(tri.plane);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t j = (i + 1) % 3;
    const uint32_t vi = corners.index[i];
    const uint32_t vj = corners.index[j];
    if (PointsCoincide(&s->point, &tri.vertex[i])) {
      // The next vertex goes in as second id, so that changing only the kind later turns the
      // corner into the edge from vi to vj.
      s->hullFeature = MakeFeatureId(CE_FEATURE_CORNER, vi, vj);
      break;
    }
    const S_VECTOR4 edge = ce::UnitOrZero(Sub(tri.vertex[j], tri.vertex[i]));
    const S_VECTOR4 across = ce::UnitOrZero(ce::Cross(edge, n));
    // For unit vectors the first product is the cosine between edge and contact direction, near
    // zero when the edge lies across it. The second is the distance, within the face's plane, from
    // the point to the edge's line.
    if (std::fabs(Dot(edge, s->dir)) <= kEdgeAcross &&
        std::fabs(Dot(Sub(s->point, tri.vertex[i]), across)) <= kCeEpsilon) {
      s->hullFeature = MakeFeatureId(CE_FEATURE_EDGE, vi < vj ? vi : vj, vi < vj ? vj : vi);
      break;
    }
  }
  const uint32_t hullKind = FeatureKind(s->hullFeature);
  const uint32_t partnerKind = FeatureKind(s->partnerFeature);
  if (partnerKind == CE_FEATURE_FACE) {
    // Against a face, each sort of match has its own slot, and the scan continues because a later
    // face may supply a better sort. FinishHullFeature ranks the slots afterwards. A later match
    // of the same sort replaces the earlier one.
    if (FaceTest(*s, tri)) {
      s->hullFeature = face;
      s->faceOnly = face;
      s->faceFace = face;
      return true;
    }
    if (hullKind == CE_FEATURE_EDGE) {
      s->faceEdge = s->hullFeature;
      return true;
    }
    if (hullKind == CE_FEATURE_CORNER) {
      s->faceVertex = s->hullFeature;
      return true;
    }
  } else if (partnerKind == CE_FEATURE_EDGE) {
    if (hullKind == CE_FEATURE_EDGE || hullKind == CE_FEATURE_CORNER) {
      // A hull corner met by a partner edge is treated as an edge: corner 4 with neighbour 7
      // becomes the edge 4 to 7.
      s->hullFeature = WithKind(s->hullFeature, CE_FEATURE_EDGE);
      s->edgePair = s->hullFeature;
      return true;
    }
  } else if (partnerKind != CE_FEATURE_UNDETERMINED) {
    if (hullKind == CE_FEATURE_EDGE || hullKind == CE_FEATURE_CORNER) {
      // The partner is a corner or an end here, and both words become edges. The change stays in
      // the record, so later faces take the edge branch above, and HullFeature hands the new word
      // back to the caller.
      s->partnerFeature = WithKind(s->partnerFeature, CE_FEATURE_EDGE);
      s->hullFeature = WithKind(s->hullFeature, CE_FEATURE_EDGE);
      s->edgePair = s->hullFeature;
      return true;
    }
  }
  // Nothing paired: a vertex or an edge settles it; a face only when the
  // contact faces straight out of it.
  if (FeatureKind(s->hullFeature) != CE_FEATURE_FACE) return false;
  if (!FaceTest(*s, tri)) return true;
  s->hullFeature = face;
  s->faceOnly = face;
  return false;
}

// --- The contact record ---

int32_t Finish(S_CE_CONTACT* c, const S_VECTOR4& onFirst, const S_VECTOR4& onSecond,
               uint32_t featureA, uint32_t featureB) {
  c->pointA = Point(onFirst);
  c->pointB = Point(onSecond);
  c->normal = ce::Direction(c->normal);
  // Trimming has to wait until here, after the hull search has had its use of the second ids.
  c->featureA = TrimCorner(featureA);
  c->featureB = TrimCorner(featureB);
  // The return value is the contact count, which the routines below pass straight on.
  return 1;
}

// The sphere routines push the sphere away from the other shape S: their
// normal is turned round (hit or not) to run from the sphere; `onSphere`
// and `onShape` get the points.
template <typename Shape>
bool SpherePushOut(S_CE_CONTACT* c,
                   bool (*pushOut)(S_VECTOR4*, S_VECTOR4*, const Shape*, const S_CE_SPHERE*,
                                   S_VECTOR4*),
                   const Shape* shape, const S_CE_SPHERE* sphere, S_VECTOR4* onSphere,
                   S_VECTOR4* onShape) {
  // The solver's first point output belongs to the other shape and its second to the sphere, hence
  // the crossed arguments.
  const bool hit = pushOut(onShape, onSphere, shape, sphere, &c->normal);
  c->normal = Negated(c->normal);
  return hit;
}

// The hull as second shape: its search takes the first shape's word as
// its partner and may change it.
int32_t FinishWithHull(S_CE_CONTACT* c, const S_VECTOR4& a, const S_VECTOR4& b,
                       const S_CE_CONVEX_DATA* hull, uint32_t featureA) {
  // This needs a statement of its own: the search may rewrite featureA, and inside the argument
  // list of Finish the order of evaluation would not be fixed, so the old value could be passed.
  const uint32_t featureB = HullFeature(hull, b, Negated(c->normal), &featureA);
  return Finish(c, a, b, featureA, featureB);
}

uint32_t CylinderFeature(const S_CE_CYLINDER* cylinder, const S_VECTOR4& point,
                         const S_VECTOR4& out, uint32_t previous) {
  // The cylinder lookup writes the word on both of its paths, so the previous value does not
  // survive.
  GetCylinderFeatureId(cylinder, &point, &previous, &out);
  return previous;
}

uint32_t CapsuleFeature(const S_CE_CAPSULE* capsule, const S_VECTOR4& point, const S_VECTOR4& out,
                        uint32_t previous) {
  // The capsule lookup can leave the word alone, in which case the previous value from the record
  // is returned.
  GetCapsuleFeatureId(capsule, &point, &previous, &out);
  return previous;
}

}  // namespace

uint32_t HullFeature(const S_CE_CONVEX_DATA* hull, const S_VECTOR4& point, const S_VECTOR4& out,
                     uint32_t* partner) {
  S_CE_FEATURE_SEARCH search;
  // Without a partner the search's partner word stays undetermined, which makes FinishHullFeature
  // return at once and leaves the scan's result standing.
  HullFeatureSearch(&search, &point, hull, &out, partner);
  ScanHullFaces(&search);
  FinishHullFeature(&search);
  if (partner != nullptr) *partner = search.partnerFeature;
  return search.hullFeature;
}

uint32_t BoxFeature(const S_ORIENTED_BOX* box, const S_VECTOR4& point, const S_VECTOR4& out) {
  S_CE_BOX_FEATURE feature = {0, 0, box};
  ClassifyBoxFeature(&feature, &out);
  // GetBoxFeatureId compares coordinates with the half extents, so it needs the offset from the
  // centre expressed along the box's axes.
  const S_VECTOR4 rel = Sub(point, box->centre);
  S_VECTOR4 local;
  BoxToLocal(&local, box, &rel);
  uint32_t word = 0;
  GetBoxFeatureId(&feature, &word, &local);
  return word;
}


// --- 1. The hull feature search ---

void HullFeatureSearch(S_CE_FEATURE_SEARCH* search, const S_VECTOR4* point,
                       const S_CE_CONVEX_DATA* hull, const S_VECTOR4* dir,
                       const uint32_t* partnerFeature) {
  *search = {};
  const S_VECTOR4 p = Point(*point);
  HullPointToLocal(&p, &search->point, hull);
  S_VECTOR4 local;
  ShapeDirectionToLocal(hull->matrix, dir, &local);
  // Normalised again after the transform so that the angle tests in ScanFace do not depend on what
  // the matrix does to length.
  search->dir = ce::UnitOrZero(local);
  search->hull = hull;
  // A zeroed word would read as face 0, because the face kind is 0. Marking each word undetermined
  // keeps an empty slot distinct from a real find.
  for (uint32_t* word : {&search->hullFeature, &search->partnerFeature, &search->faceFace,
                         &search->faceVertex, &search->edgePair, &search->faceEdge,
                         &search->faceOnly}) {
    *word = Undetermined(*word);
  }
  // Has to follow the loop, which would otherwise mark the caller's word undetermined.
  if (partnerFeature != nullptr) search->partnerFeature = *partnerFeature;
}

void ScanHullFaces(S_CE_FEATURE_SEARCH* search) {
  const CConvexHull* hull = search->hull->hull;
  if (hull->HasFaceOctants()) {
    // With octant lists only the faces listed for the local point's octant are scanned; without
    // them the loop below goes through the full face set.
    const S_CE_OCTANT_LIST list = hull->FaceOctant(VectorOctant(&search->point));
    for (uint32_t k = 0; k < list.count; ++k) {
      // A false result ends the whole scan, not just this face.
      if (!ScanFace(search, hull->ListEntry(list, k))) return;
    }
    return;
  }
  for (uint32_t f = 0; f < hull->FaceCount(); ++f) {
    const S_PLANE_TRIANGLE tri = hull->FaceTriangle(f);
    if (Dot(search->point, tri.plane) < 0.0f) continue;
    // Records the index before the face is examined and keeps the kind. The mask holds the index
    // to the 14 bits of the first id, so it cannot run into the second id, which is cleared.
    search->hullFeature = (search->hullFeature & 7u) | ((f & 0x3FFFu) << 3);
    if (!ScanFace(search, f)) return;
  }
}

void FinishHullFeature(S_CE_FEATURE_SEARCH* search) {
  // Ranking needs a partner kind; without one the scan's own answer is final.
  if (!IsDetermined(search->partnerFeature)) return;
  // The order is the preference: face on face, hull corner on face, edge with edge, then hull edge
  // on face. The first slot filled replaces whatever the last scanned face left in hullFeature.
  for (uint32_t candidate :
       {search->faceFace, search->faceVertex, search->edgePair, search->faceEdge}) {
    if (IsDetermined(candidate)) {
      search->hullFeature = candidate;
      break;
    }
  }
  if (IsDetermined(search->hullFeature)) return;
  search->hullFeature = search->faceOnly;
  if (IsDetermined(search->hullFeature)) return;
  // The face holding the hull's surface point nearest the contact.
  const CConvexHull* hull = search->hull->hull;
  S_CE_HULLPOINT nearest;
  nearest.query = search->point;
  nearest.point = search->point;
  // The huge distance lets a real candidate win, and face -1 marks that none has been found.
  nearest.distSq = kCeHuge;
  nearest.face = -1;
  if (hull->HasFaceOctants()) {
    HullClosestPointOctant(&nearest, hull);
  } else {
    HullClosestPointAll(&nearest, hull);
  }
  // If no face was found the word keeps its undetermined kind, which the caller receives as it is.
  if (nearest.face >= 0) {
    search->hullFeature = MakeFeatureId(CE_FEATURE_FACE, static_cast<uint32_t>(nearest.face));
  }
}

// --- 2. The contact routines ---

int32_t ContactsBoxSphere(S_CE_CONTACT* c, const S_ORIENTED_BOX* box, const S_CE_SPHERE* sphere) {
  S_VECTOR4 a, b;
  // The solver is given the record's own normal to write, while the points stay in locals until
  // Finish. A miss therefore leaves the record's points and feature words as they were.
  if (!PushOutBoxSphere(&a, &b, box, sphere, &c->normal)) return 0;
  return Finish(c, a, b, BoxFeature(box, a, c->normal), kSphereFeature);
}

int32_t ContactsBoxCylinder(S_CE_CONTACT* c, const S_ORIENTED_BOX* box,
                            const S_CE_CYLINDER* cylinder) {
  S_VECTOR4 a, b;
  // This solver returns true when the shapes are apart, the reverse of the push-out routines, and
  // takes the second shape's point first.
  if (SeparatedBoxCylinder(&b, &c->normal, box, cylinder, &a)) return 0;
  return Finish(c, a, b, BoxFeature(box, a, c->normal),
                CylinderFeature(cylinder, b, Negated(c->normal), c->featureB));
}

int32_t ContactsBoxCapsule(S_CE_CONTACT* c, const S_ORIENTED_BOX* box, const S_CE_CAPSULE* capsule) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  S_VECTOR4 a, b;
  if (!PushOutBoxCapsule(&a, &b, box, capsule, &segment, &c->normal)) return 0;
  return Finish(c, a, b, BoxFeature(box, a, c->normal),
                CapsuleFeature(capsule, b, Negated(c->normal), c->featureB));
}

int32_t ContactsBoxTriangle(S_CE_CONTACT* c, const S_ORIENTED_BOX* box,
                            const S_PLANE_TRIANGLE* triangle) {
  S_VECTOR4 a, b;
  if (!PushOutBoxTriangle(&a, &b, box, triangle, &c->normal)) return 0;
  // The triangle's word ignores the contact point: kind and index become 0 and only the bits above
  // them are carried over.
  return Finish(c, a, b, BoxFeature(box, a, c->normal), TriangleFeature(c->featureB));
}

int32_t ContactsBoxConvex(S_CE_CONTACT* c, const S_ORIENTED_BOX* box, const S_CE_CONVEX_DATA* hull) {
  S_VECTOR4 a, b;
  if (!PushOutBoxConvex(&a, &b, box, hull, &c->normal)) return 0;
  // The box word is worked out first because it steers the hull search. A box corner may come back
  // as an edge: 0x07 with second id 0x0e becomes the edge between those corners.
  return FinishWithHull(c, a, b, hull, BoxFeature(box, a, c->normal));
}

int32_t ContactsSphereSphere(S_CE_CONTACT* c, const S_CE_SPHERE* first, const S_CE_SPHERE* second) {
  S_VECTOR4 a, b;
  if (!PushOutSphereSphere(&a, &b, first, second, &c->normal)) return 0;
  return Finish(c, a, b, kSphereFeature, kSphereFeature);
}

int32_t ContactsSphereCylinder(S_CE_CONTACT* c, const S_CE_SPHERE* sphere,
                               const S_CE_CYLINDER* cylinder) {
  S_VECTOR4 a, b;
  // After this call the normal runs from the sphere to the cylinder, so its reverse is the
  // cylinder's outward direction.
  if (!SpherePushOut(c, PushOutCylinderSphere, cylinder, sphere, &a, &b)) return 0;
  return Finish(c, a, b, kSphereFeature,
                CylinderFeature(cylinder, b, Negated(c->normal), c->featureB));
}

int32_t ContactsSphereCapsule(S_CE_CONTACT* c, const S_CE_SPHERE* sphere,
                              const S_CE_CAPSULE* capsule) {
  S_VECTOR4 a, b;
  if (!SpherePushOut(c, PushOutCapsuleSphere, capsule, sphere, &a, &b)) return 0;
  return Finish(c, a, b, kSphereFeature,
                CapsuleFeature(capsule, b, Negated(c->normal), c->featureB));
}

int32_t ContactsSphereTriangle(S_CE_CONTACT* c, const S_CE_SPHERE* sphere,
                               const S_PLANE_TRIANGLE* triangle) {
  S_VECTOR4 a, b;
  if (!SpherePushOut(c, PushOutTriangleSphere, triangle, sphere, &a, &b)) return 0;
  return Finish(c, a, b, kSphereFeature, TriangleFeature(c->featureB));
}

int32_t ContactsSphereConvex(S_CE_CONTACT* c, const S_CE_SPHERE* sphere,
                             const S_CE_CONVEX_DATA* hull) {
  S_VECTOR4 a, b;
  if (!SpherePushOut(c, PushOutConvexSphere, hull, sphere, &a, &b)) return 0;
  // No partner is passed: the sphere's word is a constant corner, and as a partner it would turn a
  // hull corner or edge into an edge pair.
  return Finish(c, a, b, kSphereFeature, HullFeature(hull, b, Negated(c->normal), nullptr));
}

int32_t ContactsCylinderCylinder(S_CE_CONTACT* c, const S_CE_CYLINDER* first,
                                 const S_CE_CYLINDER* second) {
  S_VECTOR4 a, b;
  if (!PushOutCylinderCylinder(&a, &b, first, second, &c->normal)) return 0;
  // Both words take the record's previous value as their starting point, read before Finish
  // overwrites it.
  return Finish(c, a, b, CylinderFeature(first, a, c->normal, c->featureA),
                CylinderFeature(second, b, Negated(c->normal), c->featureB));
}

int32_t ContactsCylinderCapsule(S_CE_CONTACT* c, const S_CE_CYLINDER* cylinder,
                                const S_CE_CAPSULE* capsule) {
  S_VECTOR4 a, b;
  if (!PushOutCylinderCapsule(&a, &b, cylinder, capsule, &c->normal)) return 0;
  // The old featureB matters here, as the capsule lookup may return it unchanged.
  return Finish(c, a, b, CylinderFeature(cylinder, a, c->normal, c->featureA),
                CapsuleFeature(capsule, b, Negated(c->normal), c->featureB));
}

int32_t ContactsCylinderTriangle(S_CE_CONTACT* c, const S_CE_CYLINDER* cylinder,
                                 const S_PLANE_TRIANGLE* triangle) {
  S_VECTOR4 a, b;
  // The wrapper has turned the solver's triangle-to-cylinder normal round.
  if (!PushOutCylinderTriangle(&a, &b, cylinder, triangle, &c->normal)) return 0;
  return Finish(c, a, b, CylinderFeature(cylinder, a, c->normal, c->featureA),
                TriangleFeature(c->featureB));
}

int32_t ContactsCylinderConvex(S_CE_CONTACT* c, const S_CE_CYLINDER* cylinder,
                               const S_CE_CONVEX_DATA* hull) {
  S_VECTOR4 a, b;
  if (!PushOutCylinderConvex(&a, &b, cylinder, hull, &c->normal)) return 0;
  return FinishWithHull(c, a, b, hull, CylinderFeature(cylinder, a, c->normal, c->featureA));
}

int32_t ContactsCapsuleCapsule(S_CE_CONTACT* c, const S_CE_CAPSULE* first,
                               const S_CE_CAPSULE* second) {
  S_VECTOR4 a, b;
  // True means apart here too, and the second capsule's point is the first output.
  if (SeparatedCapsuleCapsule(&b, &c->normal, first, second, &a)) return 0;
  return Finish(c, a, b, CapsuleFeature(first, a, c->normal, c->featureA),
                CapsuleFeature(second, b, Negated(c->normal), c->featureB));
}

int32_t ContactsCapsuleTriangle(S_CE_CONTACT* c, const S_CE_CAPSULE* capsule,
                                const S_PLANE_TRIANGLE* triangle) {
  S_CE_SEGMENT segment;
  CapsuleSegment(&segment, capsule);
  S_VECTOR4 a, b;
  const bool hit = PushOutCapsuleTriangle(&a, triangle, capsule, &segment, &b, &c->normal);
  // That routine's normal runs from the triangle to the capsule.
  c->normal = Negated(c->normal);
  // The test waits until the normal has been turned, so the reversal happens on a hit and on a
  // miss alike.
  if (!hit) return 0;
  return Finish(c, a, b, CapsuleFeature(capsule, a, c->normal, c->featureA),
                TriangleFeature(c->featureB));
}

int32_t ContactsCapsuleConvex(S_CE_CONTACT* c, const S_CE_CAPSULE* capsule,
                              const S_CE_CONVEX_DATA* hull) {
  S_VECTOR4 a, b;
  if (!PushOutCapsuleConvex(&a, &b, capsule, hull, &c->normal)) return 0;
  // The capsule's word serves as the search partner: a side word is an edge and pairs directly,
  // while an end word is a corner and may be changed to an edge.
  return FinishWithHull(c, a, b, hull, CapsuleFeature(capsule, a, c->normal, c->featureA));
}

int32_t ContactsTriangleTriangle(S_CE_CONTACT* c, const S_PLANE_TRIANGLE* first,
                                 const S_PLANE_TRIANGLE* second) {
  S_VECTOR4 a, b;
  if (!PushOutTriangleTriangle(&a, &b, first, second, &c->normal)) return 0;
  return Finish(c, a, b, TriangleFeature(c->featureA), TriangleFeature(c->featureB));
}

int32_t ContactsTriangleConvex(S_CE_CONTACT* c, const S_PLANE_TRIANGLE* triangle,
                               const S_CE_CONVEX_DATA* hull) {
  S_VECTOR4 a, b;
  if (!PushOutTriangleConvex(&a, &b, triangle, hull, &c->normal)) return 0;
  // The triangle's word has the face kind, so the hull search fills its face-on-face,
  // corner-on-face and edge-on-face slots.
  return FinishWithHull(c, a, b, hull, TriangleFeature(c->featureA));
}

int32_t ContactsConvexConvex(S_CE_CONTACT* c, const S_CE_CONVEX_DATA* first,
                             const S_CE_CONVEX_DATA* second) {
  S_VECTOR4 a, b;
  if (!PushOutConvexConvex(&a, &b, first, second, &c->normal)) return 0;
  // The first hull is searched alone because the second's feature is not known yet. Its word then
  // becomes the partner for the second search, which may still change it from corner to edge.
  return FinishWithHull(c, a, b, second, HullFeature(first, a, c->normal, nullptr));
}

// --- 3. The dispatch entry ---

int32_t ConvexContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first,
                            const S_CE_OBJECT* second, int32_t swapped) {
  set->marker = 0;
  // The routines fill only this first slot, so count is 0 or 1.
  S_CE_CONTACT* c = &set->contacts[0];
  const S_CE_SHAPE_DATA& f = first->data;
  const S_CE_SHAPE_DATA& s = second->data;
  int32_t count = 0;
  // Each mixed pair is listed in one order only: box, sphere, cylinder, capsule, triangle, convex.
  // The caller must order the objects that way and say through `swapped` if it exchanged them; a
  // sphere given before a box matches no case. The type also decides which member of the shape
  // data is read.
  switch (PairKey(first->shapeType, second->shapeType)) {
    case PairKey(CE_SHAPE_BOX, CE_SHAPE_SPHERE): count = ContactsBoxSphere(c, &f.box, &s.sphere); break;
    case PairKey(CE_SHAPE_BOX, CE_SHAPE_CYLINDER): count = ContactsBoxCylinder(c, &f.box, &s.cylinder); break;
    case PairKey(CE_SHAPE_BOX, CE_SHAPE_CAPSULE): count = ContactsBoxCapsule(c, &f.box, &s.capsule); break;
    case PairKey(CE_SHAPE_BOX, CE_SHAPE_TRIANGLE): count = ContactsBoxTriangle(c, &f.box, &s.triangle); break;
    case PairKey(CE_SHAPE_BOX, CE_SHAPE_CONVEX): count = ContactsBoxConvex(c, &f.box, &s.convex); break;
    case PairKey(CE_SHAPE_SPHERE, CE_SHAPE_SPHERE): count = ContactsSphereSphere(c, &f.sphere, &s.sphere); break;
    case PairKey(CE_SHAPE_SPHERE, CE_SHAPE_CYLINDER): count = ContactsSphereCylinder(c, &f.sphere, &s.cylinder); break;
    case PairKey(CE_SHAPE_SPHERE, CE_SHAPE_CAPSULE): count = ContactsSphereCapsule(c, &f.sphere, &s.capsule); break;
    case PairKey(CE_SHAPE_SPHERE, CE_SHAPE_TRIANGLE): count = ContactsSphereTriangle(c, &f.sphere, &s.triangle); break;
    case PairKey(CE_SHAPE_SPHERE, CE_SHAPE_CONVEX): count = ContactsSphereConvex(c, &f.sphere, &s.convex); break;
    case PairKey(CE_SHAPE_CYLINDER, CE_SHAPE_CYLINDER): count = ContactsCylinderCylinder(c, &f.cylinder, &s.cylinder); break;
    case PairKey(CE_SHAPE_CYLINDER, CE_SHAPE_CAPSULE): count = ContactsCylinderCapsule(c, &f.cylinder, &s.capsule); break;
    case PairKey(CE_SHAPE_CYLINDER, CE_SHAPE_TRIANGLE): count = ContactsCylinderTriangle(c, &f.cylinder, &s.triangle); break;
    case PairKey(CE_SHAPE_CYLINDER, CE_SHAPE_CONVEX): count = ContactsCylinderConvex(c, &f.cylinder, &s.convex); break;
    case PairKey(CE_SHAPE_CAPSULE, CE_SHAPE_CAPSULE): count = ContactsCapsuleCapsule(c, &f.capsule, &s.capsule); break;
    case PairKey(CE_SHAPE_CAPSULE, CE_SHAPE_TRIANGLE): count = ContactsCapsuleTriangle(c, &f.capsule, &s.triangle); break;
    case PairKey(CE_SHAPE_CAPSULE, CE_SHAPE_CONVEX): count = ContactsCapsuleConvex(c, &f.capsule, &s.convex); break;
    case PairKey(CE_SHAPE_TRIANGLE, CE_SHAPE_TRIANGLE): count = ContactsTriangleTriangle(c, &f.triangle, &s.triangle); break;
    case PairKey(CE_SHAPE_TRIANGLE, CE_SHAPE_CONVEX): count = ContactsTriangleConvex(c, &f.triangle, &s.convex); break;
    case PairKey(CE_SHAPE_CONVEX, CE_SHAPE_CONVEX): count = ContactsConvexConvex(c, &f.convex, &s.convex); break;
    // A pair without a case, such as box with box, leaves the count at zero.
    default: break;
  }
  // Reached on hits and misses alike, so the set is finished even when it holds no contact.
  return FinishContactSet(set, count, swapped);
}

}  // namespace hxgl
