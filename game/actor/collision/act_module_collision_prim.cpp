/*
 * Keeps one collision body, body0, in step with its actor. Setup chooses its kind, shape, sizes
 * and class from the Status module, ClearContacts passes it with its centre to
 * EnsureCollisionBodyObject, and SyncBody moves and turns it once it has a valid id. Rebuild
 * releases the body and works out only the class anew.
 */
#include "game/actor/collision/act_module_collision_prim.h"

#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"

namespace {

constexpr uint32_t kShotRowRidesTarget = 0x1;  // row word 1: a shot riding on its target

bool KindIn(int32_t kind, int32_t low, int32_t high) { return kind >= low && kind <= high; }

bool IsPlayerControlled(const CActModuleStatusBase* status) {
  return (status->FirstFlags() & kStatusPlayerMask) != 0;
}

// Codes outside these ranges, such as 91 to 106, give -1, which makes Setup leave body0 untouched.
int32_t PrimBodyKind(int32_t code) {
  if (IsFactoryKindCode(code)) return kBodyKindCharacter;
  if (KindIn(code, 107, 121)) return kBodyKindShot;
  if (KindIn(code, 122, 126)) return kBodyKindItem;
  return -1;
}

// Whether the shot's current row rides on its target.
bool ShotRidesTarget(CActModuleStatusBase* status) {
  if (status->owner == nullptr) return false;
  // The cast gives null for any other action module, so such an actor counts as not riding and
  // gets class 7.
  const auto* shot = dynamic_cast<const CActModuleActionAAD*>(status->owner->GetAction());
  const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
  return row != nullptr && (AttackRowWord1(row) & kShotRowRidesTarget) != 0;
}

}  // namespace

bool IsFactoryKindCode(int32_t kind) { return KindIn(kind, 0, 90) || KindIn(kind, 127, 130); }
// These codes also lie inside the 0 to 90 range of IsFactoryKindCode, so a caller that tells
// mounts apart must test for them first.
bool IsMountKindCode(int32_t kind) { return KindIn(kind, 46, 48) || kind == 90; }

// The destructor out of line keeps the class's virtual table in this file.
CActModuleCollisionPrim::~CActModuleCollisionPrim() = default;

void CActModuleCollisionPrim::Setup() {
  if (status == nullptr) return;
  const int32_t kind = PrimBodyKind(status->kind);
  if (kind < 0) return;  // no body: the actor takes part in no collision
  body0.kind = kind;
  body0.shapeType = status->GetBodyClass();
  SetCollisionBodyDims(&body0, status->GetBodyRadius(), status->GetBodyHeight(), status->GetBodySubRadius());
  // The call is virtual, so a derived module's own class rule applies here and in Rebuild.
  body0.collisionClass = GetCollisionClass(false);
  body0.dirty = 1;
  body0.actorIndex = static_cast<int16_t>(status->index);
}

void CActModuleCollisionPrim::Reset() {
  ResetCollisionBody(&body0);
  flags = 0;
}

void CActModuleCollisionPrim::ClearContacts() {
  if (status == nullptr || status->owner == nullptr) return;
  const hxgl::S_VECTOR4 centre = BodyCentre(CollisionBodyHalfHeight(&body0, flags));
  EnsureCollisionBodyObject(&body0, &centre);
}

void CActModuleCollisionPrim::Rebuild() {
  ReleaseCollisionBody(&body0);
  if (status == nullptr) return;
  // The class depends on the rider, on player control and on a shot's current row, all of which
  // can change after Setup, so it is taken again.
  body0.collisionClass = GetCollisionClass(false);
  body0.dirty = 1;
}

void CActModuleCollisionPrim::SyncBody() {
  if (body0.id < 0 || body0.id >= kCollisionIdCount || status == nullptr || status->owner == nullptr) return;
  PlaceBody0(CollisionBodyHalfHeight(&body0, flags));
  // A shot's box follows the size its Status module gives this frame.
  if (body0.kind == kBodyKindShot) {
    SetCollisionBodyDims(&body0, status->GetBodyRadius(), status->GetBodyHeight(), status->GetBodySubRadius());
  }
}

// Reads through status and its owner unchecked; ClearContacts and SyncBody test both before coming
// here. The lift is added after the centre is worked out, so it raises the body straight up
// whatever the facing.
hxgl::S_VECTOR4 CActModuleCollisionPrim::BodyCentre(float lift) {
  CActModulePositionBase* position = status->owner->GetPosition();
  hxgl::S_VECTOR4 centre = ComputeBodyCentre(&position->Position, status, position->Rotation.y);
  centre.y += lift;
  return centre;
}

void CActModuleCollisionPrim::PlaceBody0(float lift) {
  const hxgl::S_VECTOR4 centre = BodyCentre(lift);
  SetCollisionCentre(body0.id, &centre);
  const hxgl::S_VECTOR4& angles = status->owner->GetPosition()->Rotation;
  // The rotation is sent only when it differs from the last one sent, and lastAngles must record
  // exactly that for the next comparison. Centre and mask are applied on every call.
  if (BodyAnglesChanged(&body0, &angles)) {
    body0.lastAngles[0] = angles.x;
    body0.lastAngles[1] = angles.y;
    body0.lastAngles[2] = angles.z;
    SetCollisionRotation(body0.id, &angles);
  }
  ApplyCollisionBodyMask(&body0);
}

int32_t CActModuleCollisionPrim::GetCollisionClass(bool) {
  if (status == nullptr) return 1;
  const int32_t code = status->kind;
  // Mounts come before the general range, which would otherwise catch them. Code 47 gives 1
  // without a rider, 4 under a player's rider and 0 under another.
  if (IsMountKindCode(code)) {
    CActDataBase* rider = status->GetRider();
    if (rider == nullptr) return 1;
    return IsPlayerControlled(rider->GetStatus()) ? 4 : 0;
  }
  if (IsFactoryKindCode(code)) {
    // Player control outranks the code: 25 gives 6 for a player and 1 otherwise, while 24 gives 6
    // or 0.
    if (IsPlayerControlled(status)) return 6;
    return code == 25 || code == 30 ? 1 : 0;
  }
  if (KindIn(code, 107, 121)) return ShotRidesTarget(status) ? 8 : 7;
  if (KindIn(code, 122, 126)) return 9;
  return 1;
}
