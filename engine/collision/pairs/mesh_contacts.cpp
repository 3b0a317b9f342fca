#include "engine/collision/pairs/mesh_contacts.h"

#include <cmath>

#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/float4_ops.h"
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

constexpr float kFeatureTolerance = 0.0011920929f;
constexpr uint32_t kCornerBits = 0x1FFFFu;  // a finished vertex id keeps bits 0-16

bool SamePoint(const S_VECTOR4& a, const S_VECTOR4& b) {
  return std::fabs(a.x - b.x) <= kFeatureTolerance && std::fabs(a.y - b.y) <= kFeatureTolerance &&
         std::fabs(a.z - b.z) <= kFeatureTolerance;
}

uint32_t WithKind(uint32_t word, uint32_t kind) { return (word & ~7u) | kind; }

uint32_t TrimCorner(uint32_t word) {
  return FeatureKind(word) == CE_FEATURE_CORNER ? word & kCornerBits : word;
}

struct ContactQuery {
  S_CE_MESH_TRIANGLE_CONTEXT context;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const {
    return MeshPartnerTouchesNode(context.partnerType, context.partner, node);
  }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t index, const S_CE_INDEX_TRIPLE& triple) const {
    return OnTriangleContact(&context, &tri, &triple, index);
  }
};

// featureA for the partner; the box and the hull may change featureB too.
uint32_t PartnerFeature(uint8_t type, const S_CE_SHAPE_DATA* p, const S_CE_MESH_CANDIDATE& c, const S_VECTOR4& d,
                        uint32_t* featureB) {
  uint32_t word = 0;
  switch (type) {
    case CE_SHAPE_BOX:
      word = BoxFeature(&p->box, c.pointA, d);
      ReconcileFeatureIds(&word, featureB, &c);
      return word;
    case CE_SHAPE_SPHERE:
      return MakeFeatureId(CE_FEATURE_CORNER, 0);
    case CE_SHAPE_CYLINDER:
      GetCylinderFeatureId(&p->cylinder, &c.pointA, &word, &d);
      return word;
    case CE_SHAPE_CAPSULE:
      GetCapsuleFeatureId(&p->capsule, &c.pointA, &word, &d);
      return word;
    case CE_SHAPE_CONVEX:
      return HullFeature(&p->convex, c.pointA, d, featureB);
    default:
      return 0;
  }
}

int32_t ReduceContacts(S_CE_CONTACT_SET* set, uint8_t type, const S_CE_SHAPE_DATA* partner,
                       const S_CE_MESH_CANDIDATES* candidates, const S_CE_MESH_DATA* mesh) {
  S_CE_FEATURE_RECORD records[kCeMeshCandidateCapacity];
  int32_t count = 0;
  for (int32_t i = 0; i < candidates->count; ++i) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[i];
    const S_VECTOR4 n = Direction(c.triangle.plane);
    const S_VECTOR4 d = SamePoint(c.pointA, c.pointB) ? n : UnitOrZero(Sub(c.pointA, c.pointB));
    // Only a partner point behind the face is a contact (equal points never).
    if (Dot(n, d) > 0.0f) continue;
    uint32_t featureB = MeshFeatureId(&c, &c.pointB);
    uint32_t featureA = PartnerFeature(type, partner, c, d, &featureB);
    featureA = TrimCorner(featureA);
    featureB = TrimCorner(featureB);
    bool seen = false;
    for (int32_t k = 0; k < count && !seen; ++k) {
      seen = records[k].featureA == featureA && records[k].featureB == featureB;
    }
    if (!seen) records[count++] = {featureA, featureB, i};
  }
  SortFeatureRecords(records, count, candidates);
  const S_MATRIX44 world = ShapeMatrix(mesh->matrix);
  const int32_t written = count < 4 ? count : 4;
  for (int32_t k = 0; k < written; ++k) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[records[k].candidate];
    S_CE_CONTACT& out = set->contacts[k];
    const S_VECTOR4 a = Point(c.pointA), b = Point(c.pointB);
    TransformPoint(&world, &a, &out.pointA);
    TransformPoint(&world, &b, &out.pointB);
    out.pointA.w = 1.0f;
    out.pointB.w = 1.0f;
    out.normal = UnitOrZero(Sub(out.pointA, out.pointB));
    out.featureA = records[k].featureA;
    out.featureB = records[k].featureB;
  }
  set->count = written;
  return written;
}

}  // namespace

uint32_t MeshFeatureId(const S_CE_MESH_CANDIDATE* candidate, const S_VECTOR4* point) {
  const S_PLANE_TRIANGLE& t = candidate->triangle;
  const uint32_t face = candidate->triangleIndex << 3;
  const float dist = Dot(*point, t.plane) + t.plane.w;
  if (dist < -kFeatureTolerance || dist > kFeatureTolerance) return face | kCeMeshOffPlane;
  const uint32_t* vi = candidate->vertexIndex;
  for (int k = 0; k < 3; ++k) {
    if (SamePoint(*point, t.vertex[k])) return MakeFeatureId(CE_FEATURE_CORNER, vi[k], vi[(k + 1) % 3]);
  }
  const S_VECTOR4 n = Direction(t.plane);
  for (int k = 0; k < 3; ++k) {
    const int m = (k + 1) % 3;
    const S_VECTOR4 edgeNormal = UnitOrZero(Cross(n, Sub(t.vertex[m], t.vertex[k])));
    const float off = Dot(Sub(*point, t.vertex[k]), edgeNormal);
    if (off >= -kFeatureTolerance && off <= kFeatureTolerance) {
      uint32_t word = MakeFeatureId(CE_FEATURE_EDGE, vi[k], vi[m]);
      SortEdgeFeatureId(&word);
      return word;
    }
  }
  return face | CE_FEATURE_FACE;
}

void ReconcileFeatureIds(uint32_t* featureA, uint32_t* featureB, const S_CE_MESH_CANDIDATE* candidate) {
  const uint32_t kindA = FeatureKind(*featureA);
  const uint32_t kindB = FeatureKind(*featureB);
  if (kindB == CE_FEATURE_EDGE && kindA == CE_FEATURE_CORNER) {
    *featureA = WithKind(*featureA, CE_FEATURE_EDGE);
    SortEdgeFeatureId(featureA);
  } else if (kindB == CE_FEATURE_EDGE && kindA == CE_FEATURE_FACE) {
    *featureB = WithKind(*featureB, CE_FEATURE_CORNER);
  } else if (kindB == CE_FEATURE_CORNER && kindA == CE_FEATURE_EDGE) {
    *featureB = WithKind(*featureB, CE_FEATURE_EDGE);
    SortEdgeFeatureId(featureB);
  } else if (kindB == CE_FEATURE_CORNER && kindA == CE_FEATURE_CORNER) {
    *featureB = (candidate->triangleIndex << 3) | CE_FEATURE_FACE;
  } else if (kindA == CE_FEATURE_EDGE) {
    *featureA = WithKind(*featureA, CE_FEATURE_CORNER);
  }
  *featureA = TrimCorner(*featureA);
  *featureB = TrimCorner(*featureB);
}

void SortFeatureRecords(S_CE_FEATURE_RECORD* records, int32_t count, const S_CE_MESH_CANDIDATES* candidates) {
  auto key = [candidates](const S_CE_FEATURE_RECORD& r) {
    const S_CE_MESH_CANDIDATE& c = candidates->items[r.candidate];
    const S_VECTOR4 d = Sub(c.pointA, c.pointB);
    return Dot(d, d);
  };
  // Insertion sort: stable and allocation-free for at most 64 records.
  for (int32_t i = 1; i < count; ++i) {
    const S_CE_FEATURE_RECORD r = records[i];
    const float k = key(r);
    int32_t j = i;
    while (j > 0 && key(records[j - 1]) > k) {
      records[j] = records[j - 1];
      --j;
    }
    records[j] = r;
  }
}

int32_t ContactsMeshPartner(S_CE_CONTACT_SET* set, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                            const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA local;
  if (!MeshShapeInMeshFrame(&local, partnerType, partner, mesh)) return 0;
  S_CE_MESH_CANDIDATES candidates;
  candidates.count = 0;
  ContactQuery query{{partnerType, &local, &candidates, MeshPartnerThickness(partnerType, &local)}};
  MeshWalkTree(mesh, &query);
  if (candidates.count == 0) return 0;
  return ReduceContacts(set, partnerType, &local, &candidates, mesh);
}

int32_t MeshPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                              int32_t swapped) {
  set->marker = 1;
  const int32_t count = ContactsMeshPartner(set, first->shapeType, &first->data, &second->data.mesh);
  return FinishContactSet(set, count, swapped);
}

}  // namespace hxgl
