/*
 * Moves a collision object by writing its centre and then its orientation, and keeps the conjugate
 * of that orientation beside it. SetOrientation goes through SetTransform, so both refresh the
 * inverse, while SetPosition leaves it alone.
 */
#include "engine/physics/rigid/phys_object.h"

#include "engine/collision/collision_object.h"

namespace hxgl {

void PlaceCollisionObject(S_CE_OBJECT* object, const S_VECTOR4* position, const S_VECTOR4* q) {
  if (object == nullptr) return;
  object->SetShapeCenter(position);
  object->SetOrientation(q);
}

CPhysObject::~CPhysObject() {
  if (collisionObject != nullptr) collisionObject->Release();
  collisionObject = nullptr;
}

void CPhysObject::SetPosition(const S_VECTOR4* position) {
  if (collisionObject != nullptr) collisionObject->SetShapeCenter(position);
}

void CPhysObject::SetOrientation(const S_VECTOR4* q) {
  // With no collision object there is no centre to carry over, so inverseOrientation stays as it
  // was.
  if (collisionObject == nullptr) return;
  S_VECTOR4 position;
  collisionObject->GetShapeCenter(&position);
  SetTransform(&position, q);
}

void CPhysObject::SetTransform(const S_VECTOR4* position, const S_VECTOR4* q) {
  PlaceCollisionObject(collisionObject, position, q);
  inverseOrientation = QuatConjugate(*q);
}

}  // namespace hxgl
