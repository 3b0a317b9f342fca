#include "engine/physics/rigid/phys_constraint.h"

#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_entity.h"

namespace hxgl {

namespace {

S_VECTOR4 Anchor(const CPhysEntity* entity, const S_VECTOR4* point, bool local) {
  if (!local) return {point->x, point->y, point->z, 0.0f};
  const S_VECTOR4 centre = entity->GetBodyPosition();
  const S_VECTOR4 inverse = entity->GetInverseOrientation();
  const S_VECTOR4 relative = {point->x - centre.x, point->y - centre.y, point->z - centre.z, 0.0f};
  S_VECTOR4 out;
  QuatRotateVec3(&out, &relative, &inverse);
  out.w = 0.0f;
  return out;
}

}  // namespace

CPhysConstraint::CPhysConstraint(int32_t kindId, CPhysEntity* a, CPhysEntity* b,
                                 const S_VECTOR4* pointA, const S_VECTOR4* pointB, bool local)
    : anchorA(Anchor(a, pointA, local)),
      anchorB(Anchor(b, pointB, local)),
      kind(kindId),
      entityA(a),
      entityB(b) {}

CPhysContactConstraint::CPhysContactConstraint(CPhysEntity* a, const PhysContactPoint* point,
                                               CPhysEntity* b)
    : CPhysConstraint(PHYS_CONSTRAINT_CONTACT, a, b, &point->pointA, &point->pointB, false),
      featureA(point->featureA),
      featureB(point->featureB) {
  const S_VECTOR4 apart = {point->pointA.x - point->pointB.x, point->pointA.y - point->pointB.y,
                           point->pointA.z - point->pointB.z, 0.0f};
  const S_VECTOR4 given = {point->normal.x, point->normal.y, point->normal.z, 0.0f};
  normal = Vec3Dot(&apart, &given) > 0.0f ? given : S_VECTOR4{-given.x, -given.y, -given.z, 0.0f};
  ++entityA->contactCount;
  ++entityB->contactCount;
}

CPhysContactConstraint::~CPhysContactConstraint() {
  --entityA->contactCount;
  --entityB->contactCount;
}

}  // namespace hxgl
