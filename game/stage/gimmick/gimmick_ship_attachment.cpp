/*
 * Finds the ship under a stage object and carries the object along with its hull. Matrices act on
 * row vectors, so a placement relative to the hull is the object's matrix times the inverse hull,
 * and multiplying it by a later hull matrix gives the new world placement.
 */
#include "game/stage/gimmick/gimmick_ship_attachment.h"

#include "engine/core/math/matrix_product.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/gimmick/gimmick_ship_basic.h"

namespace {

using hxgl::MatrixInverseAffineOf;
using hxgl::MatrixProductOf;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// The carrier ray starts this far above the owner's centre.
constexpr float kCarrierRayLift = 50.0f;

S_VECTOR4 Translation(const S_MATRIX44& m) { return S_VECTOR4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

}  // namespace

CGimmickShipBasic* FindCarryingShip(const StageObjectRecord* owner) {
  if (owner == nullptr) return nullptr;
  const S_VECTOR4 from{owner->centre.x, owner->centre.y + kCarrierRayLift, owner->centre.z, 1.0f};
  StageObjectRecord* carrier = GetGimmickServices().findCarryingShip(&from);
  if (carrier == nullptr || carrier == owner || carrier->gimmick == nullptr) return nullptr;
  // The class test comes before the cast, so an object whose gimmick is no ship gives null.
  if (!IsShipGimmickClass(GimmickClassOfKind(carrier->gimmick->kind))) return nullptr;
  return dynamic_cast<CGimmickShipBasic*>(carrier->gimmick);
}

// Needs a non-null owner and ship; a ship returned by FindCarryingShip implies both.
S_MATRIX44 GetPlacementOnShip(const StageObjectRecord* owner, const CGimmickShipBasic* ship) {
  return MatrixProductOf(owner->worldMatrix, MatrixInverseAffineOf(ship->HullMatrix()));
}

void FollowCarryingShip(StageObjectRecord* owner, const CGimmickShipBasic* ship, const S_MATRIX44& relative) {
  if (owner == nullptr || ship == nullptr) return;
  const S_MATRIX44 placed = MatrixProductOf(relative, ship->HullMatrix());
  // Every part moves by the owner's own motion, so the parts keep where
  // they stand on the object.
  const S_MATRIX44 motion = MatrixProductOf(MatrixInverseAffineOf(owner->worldMatrix), placed);
  // Overwritten only after motion was taken from the old matrix. With a hull sliding from x 100 to
  // 110, an owner 5 ahead goes from 105 to 115, and a part at 107 goes to 117.
  owner->worldMatrix = placed;
  owner->position = Translation(placed);
  hxgl::MatrixToQuat(&owner->rotation, &placed);
  for (int32_t i = 0; owner->firstEntry != nullptr && i < owner->entryCount; ++i) {
    StageObjectPart* part = &owner->firstEntry[i];
    PlacePartAt(part, MatrixProductOf(part->worldMatrix, motion));
  }
  UpdateObjectBounds(owner);
}
