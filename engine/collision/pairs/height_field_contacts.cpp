/*
 * Finds contacts between a partner shape and terrain by sampling the height field at single
 * points, without intersecting triangles. The entry picks a routine by the partner's shape type.
 * Box, cylinder, triangle and convex partners share one path: GetDownwardFeature supplies up to
 * four points and the surface is sampled at the x and z of each. A sphere is sampled once under
 * its lowest point, and a capsule is treated as two such spheres. Whichever routine runs, the
 * entry hands its count to FinishContactSet, so an empty result takes the same way out as a full
 * one.
 */
#include "engine/collision/pairs/height_field_contacts.h"

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/height_field_pairs.h"

namespace hxgl {

using ce::Add;
using ce::Dot;
using ce::Mul;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

// Drops the fourth word of the sampled normal, so the result is a pure direction.
S_VECTOR4 Normal(const S_VECTOR4& surface) { return {-surface.x, -surface.y, -surface.z, 0.0f}; }

// The partner's feature index for a point of its lowest feature, named
// from the direction out of its centre towards the point.
uint32_t PartnerIndex(uint8_t type, const S_CE_SHAPE_DATA* p, const S_VECTOR4& q) {
  // Stays 0 for a triangle partner, which has no case below. All contacts of one triangle
  // therefore carry the same partner id, and only the terrain id can tell them apart.
  uint32_t word = 0;
  switch (type) {
    case CE_SHAPE_BOX:
      word = BoxFeature(&p->box, q, UnitOrZero(Sub(q, p->box.centre)));
      break;
    case CE_SHAPE_CYLINDER: {
      const S_VECTOR4 out = UnitOrZero(Sub(q, p->cylinder.centre));
      GetCylinderFeatureId(&p->cylinder, &q, &word, &out);
      break;
    }
    case CE_SHAPE_CONVEX: {
      // The translation row of the hull's matrix serves as its centre.
      const S_VECTOR4 centre = {p->convex.matrix[3][0], p->convex.matrix[3][1], p->convex.matrix[3][2], 0.0f};
      word = HullFeature(&p->convex, q, UnitOrZero(Sub(q, centre)), nullptr);
      break;
    }
    default:
      break;
  }
  return FeatureFirstId(word);
}

// The terrain sampled under each point of the partner's lowest feature.
int32_t ContactsUnderFeature(S_CE_CONTACT_SET* set, uint8_t type, const S_CE_SHAPE_DATA* partner,
                             const S_CE_HEIGHTFIELD_DATA* field) {
  // The feature holds at most four points, which bounds the contact slots used. A count of 0
  // simply yields no contacts.
  S_CE_FEATURE feature;
  GetDownwardFeature(&feature, type, partner);
  int32_t count = 0;
  for (int32_t k = 0; k < feature.count; ++k) {
    const S_VECTOR4 q = Point(feature.point[k]);
    S_CE_HF_SAMPLE sample;
    SampleSurface(field->field, q.x, q.z, &sample);
    const float diff = q.y - sample.height;
    // Written as a negated comparison so that a NaN height is skipped too. A point exactly on the
    // surface gives no contact.
    if (!(diff < 0.0f)) continue;
    const S_VECTOR4& n = sample.normal;
    S_CE_CONTACT& c = set->contacts[count++];
    c.pointA = q;
    // Projects the vertical depth onto the normal, which puts B at the foot of the perpendicular
    // from q to the plane through the sampled point. With q.y 1, height 2 and normal (0.6, 0.8,
    // 0), the step is 0.8 * 1 = 0.8, so B is q + (0.48, 0.64, 0) and the depth is 0.8, not 1.
    c.pointB = Point(Add(q, Mul(n, n.y * (sample.height - q.y))));
    c.normal = Normal(n);
    c.featureA = HeightFieldPartnerFeatureId(PartnerIndex(type, partner, q));
    c.featureB = HeightFieldFeatureId(sample.cell, sample.triangleCase);
  }
  return count;
}


}  // namespace

uint32_t HeightFieldFeatureId(uint32_t cell, int32_t triangleCase) {
  // The tag takes bits 0 to 2, the cell bits 3 to 27 and the case bits 28 to 31, so a case must
  // stay below 16. Cell 5 with case 1 gives 0x1000002B.
  return (static_cast<uint32_t>(triangleCase) << 28) | ((cell & 0x1FFFFFFu) << 3) | 3u;
}

// The low tag 2 keeps partner ids apart from terrain ids, which end in 3. Index 1 gives 10; an
// index above 0x3FFF loses its high bits.
uint32_t HeightFieldPartnerFeatureId(uint32_t index) { return ((index & 0x3FFFu) << 3) | 2u; }

int32_t ContactSphereHeightField(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                                 const S_CE_HEIGHTFIELD_DATA* field, uint32_t partnerIndex) {
  const S_VECTOR4& c = sphere->centre;
  const S_VECTOR4 lowest = {c.x, c.y - sphere->radius, c.z, 0.0f};
  S_CE_HF_SAMPLE sample;
  SampleSurface(field->field, lowest.x, lowest.z, &sample);
  // Strict and NaN-proof like the test for feature points; on 0 the contact is left unwritten.
  if (!(lowest.y - sample.height < 0.0f)) return 0;
  const S_VECTOR4& n = sample.normal;
  const S_VECTOR4 surface = {lowest.x, sample.height, lowest.z, 0.0f};
  // Both points on the line through the centre along the surface normal.
  contact->pointA = Point(Add(c, Mul(n, Dot(n, Sub(lowest, c)))));
  // The distance between A and B is the vertical depth times n.y. With radius 1, centre height
  // 0.5, terrain height 0 and normal (0.6, 0.8, 0), A lies 0.8 and B 0.4 from the centre against
  // the normal, so the depth is 0.4 while the lowest point is 0.5 under the surface.
  contact->pointB = Point(Add(c, Mul(n, Dot(n, Sub(surface, c)))));
  contact->normal = Normal(n);
  contact->featureA = HeightFieldPartnerFeatureId(partnerIndex);
  contact->featureB = HeightFieldFeatureId(sample.cell, sample.triangleCase);
  return 1;
}

int32_t ContactsBoxHeightField(S_CE_CONTACT_SET* set, const S_ORIENTED_BOX* box, const S_CE_HEIGHTFIELD_DATA* field) {
  S_CE_SHAPE_DATA storage;
  return ContactsUnderFeature(set, CE_SHAPE_BOX, AsShapeData(box, &storage), field);
}

int32_t ContactsCylinderHeightField(S_CE_CONTACT_SET* set, const S_CE_CYLINDER* cylinder,
                                    const S_CE_HEIGHTFIELD_DATA* field) {
  S_CE_SHAPE_DATA storage;
  return ContactsUnderFeature(set, CE_SHAPE_CYLINDER, AsShapeData(cylinder, &storage), field);
}

int32_t ContactsCapsuleHeightField(S_CE_CONTACT_SET* set, const S_CE_CAPSULE* capsule,
                                   const S_CE_HEIGHTFIELD_DATA* field) {
  const S_VECTOR4 along = Mul(capsule->axis, capsule->halfHeight);
  const S_CE_SPHERE upper = {Add(capsule->centre, along), capsule->radius};
  const S_CE_SPHERE lower = {Sub(capsule->centre, along), capsule->radius};
  const int32_t a = ContactSphereHeightField(&set->contacts[0], &upper, field, 0);
  // The slot depends on the first result but the index does not: when only this end touches, its
  // contact sits in slot 0 and still carries index 1.
  const int32_t b = ContactSphereHeightField(&set->contacts[a], &lower, field, 1);
  set->count = a + b;
  return a + b;
}

int32_t ContactsTriangleHeightField(S_CE_CONTACT_SET* set, const S_PLANE_TRIANGLE* triangle,
                                    const S_CE_HEIGHTFIELD_DATA* field) {
  S_CE_SHAPE_DATA storage;
  return ContactsUnderFeature(set, CE_SHAPE_TRIANGLE, AsShapeData(triangle, &storage), field);
}

int32_t ContactsConvexHeightField(S_CE_CONTACT_SET* set, const S_CE_CONVEX_DATA* convex,
                                  const S_CE_HEIGHTFIELD_DATA* field) {
  if (convex->hull == nullptr) return 0;
  S_CE_SHAPE_DATA storage;
  return ContactsUnderFeature(set, CE_SHAPE_CONVEX, AsShapeData(convex, &storage), field);
}

int32_t HeightFieldPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                     int32_t swapped) {
  // Set before any test, so an empty set is marked as well.
  set->marker = 1;
  const S_CE_HEIGHTFIELD_DATA* field = &second->data.heightField;
  int32_t count = 0;
  // A height field object without its resource is not an error: it ends with a count of 0 and
  // still goes through FinishContactSet.
  if (field->field != nullptr) {
    const S_CE_SHAPE_DATA& p = first->data;
    switch (first->shapeType) {
      case CE_SHAPE_BOX:
        count = ContactsBoxHeightField(set, &p.box, field);
        break;
      case CE_SHAPE_SPHERE:
        count = ContactSphereHeightField(&set->contacts[0], &p.sphere, field, 0);
        break;
      case CE_SHAPE_CYLINDER:
        count = ContactsCylinderHeightField(set, &p.cylinder, field);
        break;
      case CE_SHAPE_CAPSULE:
        count = ContactsCapsuleHeightField(set, &p.capsule, field);
        break;
      case CE_SHAPE_TRIANGLE:
        count = ContactsTriangleHeightField(set, &p.triangle, field);
        break;
      case CE_SHAPE_CONVEX:
        count = ContactsConvexHeightField(set, &p.convex, field);
        break;
      default:
        break;  // a mesh has no contact set with a height field
    }
  }
  return FinishContactSet(set, count, swapped);
}

}  // namespace hxgl
