/*
 * Keeps up to three collision bodies in step with one actor and turns the contacts gathered for it
 * into movement. SyncBody places body 0, hands it between carrier and rider, then builds, moves or
 * releases the other two as their flags ask. AddActorPush and AddStagePush sum what the contacts
 * push, and ApplyToPosition spends those sums on the position before it sweeps the whole step
 * against walls. CheckContacts turns the same contacts into pad feedback and wall reports. The
 * sums, their counts and stageSeen last until ClearPushes, so both must run before it.
 */
#include "game/actor/collision/act_module_collision_pb_prim.h"

#include <cmath>

#include "game/actor/collision/character_sweeps.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// Bits of stageFilter and stageSeen: push type n from 1 to 4 is bit n - 1, so type 3 is 0x4 and
// types 2 to 4 together are 0xe.
constexpr uint8_t kStageType1 = 0x1;
constexpr uint8_t kStageTypes234 = 0xe;
// These three are values of body2.kind, picked in Setup; SyncThirdBody reads the kind back to
// choose between box and sphere.
constexpr int32_t kThirdBodyPlayer = 9;
constexpr int32_t kThirdBodyWideSoldier = 10;
constexpr int32_t kThirdBodyUnit = 8;
// The soldier type whose third body is the wide one.
constexpr int32_t kWideSoldierType = 179;
// Unit kind codes whose body 0 sits a little above the ground.
constexpr float kUnitBodyRaise = 10.0f;
// A collision class, not a body kind: it only shares its number with kThirdBodyPlayer.
constexpr int32_t kThirdBodyClass = 9;
constexpr float kWideBodyHalfSize = 200.0f;
constexpr float kThirdBodyRadius = 400.0f;
// The wide soldier's box stands behind it.
constexpr float kWideBodyBehind = -170.0f;

// The character sweep runs this far above the body's lowest point.
constexpr float kSweepRaise = 10.0f;
// Second Status flag word: sweep every step, however short.
constexpr uint32_t kSecondFlagAlwaysSweep = 0x100;
// Game-mode flag: no clashes and no pad feedback.
constexpr uint32_t kModeNoPadFeedback = 0x2;
constexpr int32_t kWallPadFeedbackStrength = 16;

// Both ends belong to the range: 0 to 42 includes 42.
bool PbKindIn(int32_t kind, int32_t low, int32_t high) { return kind >= low && kind <= high; }

// Mounts and the kind-44 machine: their second body is of kind 7.
bool IsCarrierKindCode(int32_t kind) { return kind == 44 || kind == 46 || kind == 47 || kind == 48 || kind == 90; }

// Kinds 32 to 38 are cut out of the first range, so 31 and 39 have a third body and 35 has none;
// 43 to 48 fall between the ranges.
bool HasThirdBody(int32_t kind) {
  return (PbKindIn(kind, 0, 42) || PbKindIn(kind, 49, 66)) && !PbKindIn(kind, 32, 38);
}

// A standing body turned with its actor, sent only when the angles moved
// past what its shape shows (BodyAnglesChanged).
void TurnBody(CollisionBody* body, const hxgl::S_VECTOR4& angles) {
  // A body that does not stand is skipped with its lastAngles untouched. Otherwise the angles are
  // stored as they are sent, so the next call compares against what the shape shows.
  if (body->id < 0 || body->id >= kCollisionIdCount || !BodyAnglesChanged(body, &angles)) return;
  body->lastAngles[0] = angles.x;
  body->lastAngles[1] = angles.y;
  body->lastAngles[2] = angles.z;
  SetCollisionRotation(body->id, &angles);
}

// The height is zeroed after every addition, so the sum stays flat however steep the single pushes
// are; w is left alone.
void AddHorizontal(hxgl::S_VECTOR4* sum, const hxgl::S_VECTOR4* v) {
  sum->x += v->x;
  sum->y += v->y;
  sum->z += v->z;
  sum->y = 0.0f;
}

}  // namespace

// The result is a mask of the push types that move this kind: 1 is type 1, 12 is types 3 and 4
// (0x4 | 0x8), 10 is types 2 and 4 (0x2 | 0x8). With 0 only push type 0 moves the actor.
uint8_t SetStagePushFilter(int32_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 10: case 11: case 13: case 14: case 15:
    case 57: return 1;
    case 44: return 12;
    case 47: return 10;
    default: return 0;
  }
}

// The filter of a carrier while ridden depends on who rides. On a kind 44, rider kind 5 gives 13
// (type 1 added to 12), rider kind 20 gives 12, and rider kind 40 gives 0, which drops even the
// carrier's own bits.
uint8_t SetStagePushFilterForRider(int32_t riderKind, bool linked44) {
  const uint8_t carrier = linked44 ? 12 : 10;
  if (PbKindIn(riderKind, 0, 16) || riderKind == 32 || riderKind == 33 || riderKind == 57) {
    return static_cast<uint8_t>(1 | carrier);
  }
  if (PbKindIn(riderKind, 18, 22) || riderKind == 26 || riderKind == 27 || riderKind == 89) return carrier;
  return 0;
}

// The destructor out of line keeps the class's virtual table in this file.
CActModuleCollisionPBPrim::~CActModuleCollisionPBPrim() = default;

void CActModuleCollisionPBPrim::Setup() {
  CActModuleCollisionPrim::Setup();
  if (status == nullptr) return;
  const int32_t code = status->kind;
  stageFilter = SetStagePushFilter(code);
  // The carrier test has to come first: kinds 44 and 46 also lie within 0 to 46 and would
  // otherwise get the character kind.
  if (IsCarrierKindCode(code)) {
    body1.kind = kBodyKindCarrier;
  } else if (PbKindIn(code, 0, 46)) {
    body1.kind = kBodyKindCharacter;
  }
  if (HasThirdBody(code)) {
    // The player flag outranks the soldier type, so a player of the wide type still gets the
    // player's body and with it the sphere.
    if ((status->FirstFlags() & kStatusPlayerMask) != 0) {
      body2.kind = kThirdBodyPlayer;
    } else if (code < 47 && status->GetCharaTypeId() == kWideSoldierType) {
      body2.kind = kThirdBodyWideSoldier;
    } else {
      body2.kind = kThirdBodyUnit;
    }
  }
}

// Sums, counts and stageSeen describe the same set of contacts and are cleared together; a count
// left over would apply an empty push or force a wall sweep.
void CActModuleCollisionPBPrim::ClearPushes() {
  actorPush = {0.0f, 0.0f, 0.0f, 0.0f};
  stagePush = {0.0f, 0.0f, 0.0f, 0.0f};
  actorPushCount = 0;
  stagePushCount = 0;
  stageSeen = 0;
}

// With the filter at 0 only push type 0 counts until Setup or a rider hand-over sets it again.
// Clearing flags also drops the rider and operator links, so SyncRiderBody treats a rider still
// seated as a new one.
void CActModuleCollisionPBPrim::Reset() {
  ClearPushes();
  stageFilter = 0;
  ResetCollisionBody(&body2);
  ResetCollisionBody(&body1);
  ResetCollisionBody(&body0);
  flags = 0;
}

void CActModuleCollisionPBPrim::ClearContacts() {
  ClearPushes();
  CActModuleCollisionPrim::ClearContacts();
}

// The two extra bodies are only released here; SyncSecondBody and SyncThirdBody build them again
// while their flags are set.
void CActModuleCollisionPBPrim::Rebuild() {
  ClearPushes();
  ReleaseCollisionBody(&body2);
  ReleaseCollisionBody(&body1);
  CActModuleCollisionPrim::Rebuild();
}

// Body 0 must stand for anything here to happen: without it the other two bodies are neither moved
// nor released.
void CActModuleCollisionPBPrim::SyncBody() {
  if (body0.id < 0 || body0.id >= kCollisionIdCount || status == nullptr || status->owner == nullptr) return;
  const int32_t code = status->kind;
  const float raise = PbKindIn(code, 0, 42) || PbKindIn(code, 49, 66) ? kUnitBodyRaise : 0.0f;
  // Lifts the body's centre by half its height so that its underside meets the raise: a unit with
  // a body 180 high gets 10 + 90 = 100.
  const float lift = raise + CollisionBodyHeight(&body0) * 0.5f;
  PlaceBody0(lift);
  // Runs before the second body is synced, and may release body 0 and create it anew under another
  // actor's index.
  SyncRiderBody(lift);
  SyncSecondBody();
  SyncThirdBody(BodyCentre(lift));
}

// Body 0 has one class alone and another beside a standing body 1, so its class changes just when
// body 1 is built or released, not on every step.
void CActModuleCollisionPBPrim::SyncSecondBody() {
  const bool standing = body1.id >= 0 && body1.id < kCollisionIdCount;
  if ((flags & kCollisionSecondBody) == 0) {
    if (!standing) return;
    ReleaseCollisionBody(&body1);
    body0.collisionClass = GetCollisionClass(false);
    body0.dirty = 1;
    ApplyCollisionBodyMask(&body0);
    return;
  }
  if (body1.kind < 0) return;  // this kind has no second body
  CActModuleModelBase* model = status->owner->GetModel();
  // The actor's own position is the starting value for the head, and it stands when there is no
  // model.
  hxgl::S_VECTOR4 head = status->owner->GetPosition()->Position;
  if (model != nullptr) model->GetHeadPosition(&head);
  if (standing) {
    SetCollisionCentre(body1.id, &head);
  } else {
    // Shape and sizes are read from the status only while building. A standing body just follows
    // the head and the angles, so a changed hit radius shows after a release and a new build.
    body1.shapeType = status->GetHitClass();
    SetCollisionBodyDims(&body1, status->GetHitRadius(), status->GetHitHeight(), status->GetHitSubRadius());
    body1.collisionClass = GetSecondBodyClass();
    body1.dirty = 1;
    body1.actorIndex = static_cast<int16_t>(status->index);
    if (EnsureCollisionBodyObject(&body1, &head) < 0) return;  // tried again next frame
    // Reached only once body 1 exists; after a failed build body 0 keeps the class it has when
    // alone.
    body0.collisionClass = GetCollisionClass(true);
    body0.dirty = 1;
    ApplyCollisionBodyMask(&body0);
  }
  // A box or tilted capsule of the head turns with the actor.
  TurnBody(&body1, status->owner->GetPosition()->Rotation);
}

// While someone rides, body 0 carries the rider's index and a filter made from the rider's kind;
// when the rider leaves, both go back to the carrier's own.
void CActModuleCollisionPBPrim::SyncRiderBody(float lift) {
  const int32_t code = status->kind;
  const bool machine = code == 44;
  if (!machine && !IsMountKindCode(code)) return;
  const uint32_t linkedFlag = machine ? kCollisionOperatorLinked : kCollisionRiderLinked;
  CActDataBase* rider = status->GetRider();
  CActModuleStatusBase* riderStatus = rider != nullptr ? rider->GetStatus() : nullptr;
  const bool linked = (flags & linkedFlag) != 0;
  // A rider that changes between two steps is a hand-over too: the body
  // must not go on naming the one who got off.
  const bool sameRider = riderStatus == nullptr || body0.actorIndex == static_cast<int16_t>(riderStatus->index);
  // Nothing to do when the linked flag agrees with there being a rider and the body already names
  // that rider. Past this line the body is released and made again.
  if ((rider != nullptr) == linked && sameRider) return;
  ReleaseCollisionBody(&body0);
  if (riderStatus != nullptr) {
    body0.actorIndex = static_cast<int16_t>(riderStatus->index);
    stageFilter = SetStagePushFilterForRider(riderStatus->kind, machine);
    flags |= linkedFlag;
  } else {
    body0.actorIndex = static_cast<int16_t>(status->index);
    stageFilter = SetStagePushFilter(code);
    flags &= ~linkedFlag;
  }
  // Beside a standing second body the class is the one the second body
  // gave it.
  body0.collisionClass = GetCollisionClass(body1.id >= 0 && body1.id < kCollisionIdCount);
  body0.dirty = 1;
  const hxgl::S_VECTOR4 centre = BodyCentre(lift);
  // The placing done earlier in SyncBody went to the released object, so the new one needs its
  // own.
  if (EnsureCollisionBodyObject(&body0, &centre) >= 0) PlaceBody0(lift);
}

void CActModuleCollisionPBPrim::SyncThirdBody(const hxgl::S_VECTOR4& centre) {
  if ((flags & kCollisionThirdBody) == 0) {
    ReleaseCollisionBody(&body2);
    return;
  }
  if (body2.kind < 0) return;  // this kind has no third body
  const bool wide = body2.kind == kThirdBodyWideSoldier;
  hxgl::S_VECTOR4 at = centre;
  // The offset runs against the facing (sin yaw, cos yaw): at yaw 0 the box centre is 170 lower in
  // z, at a quarter turn 170 lower in x.
  if (wide) {
    const float yaw = status->owner->GetPosition()->Rotation.y;
    at.x += kWideBodyBehind * std::sin(yaw);
    at.z += kWideBodyBehind * std::cos(yaw);
  }
  if (body2.id < 0 || body2.id >= kCollisionIdCount) {
    body2.shapeType = wide ? kBodyShapeBox : kBodyShapeSphere;
    if (wide) {
      SetCollisionBodyDims(&body2, kWideBodyHalfSize, kWideBodyHalfSize, kWideBodyHalfSize);
    } else {
      SetCollisionBodyDims(&body2, kThirdBodyRadius, 0.0f, 0.0f);
    }
    body2.collisionClass = kThirdBodyClass;
    body2.dirty = 1;
    body2.actorIndex = static_cast<int16_t>(status->index);
    if (EnsureCollisionBodyObject(&body2, &at) < 0) return;  // tried again next frame
  } else {
    SetCollisionCentre(body2.id, &at);
  }
  // The wide soldier's box stands behind it whichever way it faces, so it
  // turns with it too.
  TurnBody(&body2, status->owner->GetPosition()->Rotation);
}

// The position is not used; the signature only lets the check be skipped while body 0 does not
// stand.
void CActModuleCollisionPBPrim::CheckContactsIfBuilt(CActModulePositionBase*) {
  if (body0.id >= 0 && body0.id < kCollisionIdCount) CheckContacts();
}

// The pushes go first so that the wall sweep covers the step as pushed, and a push through a wall
// is caught. noSlide leaves out just the boundary clamp and the zone push; the wall sweep still
// runs.
void CActModuleCollisionPBPrim::ApplyToPosition(CActModulePositionBase* position, bool noSlide) {
  if (position == nullptr || body0.id < 0 || body0.id >= kCollisionIdCount) return;
  ApplyActorPush(position);
  ApplyStagePush(position);
  SlideAlongWalls(position);
  if (noSlide) return;
  ClampToStageBoundary(position, this);
  PushOutOfStageZone(position, this);
}

// True for a stage object whose push type is in this actor's filter: the sweep lets it through
// because AddStagePush handles it as a push. With filter 10 a type 4 object (0x8) passes and a
// type 3 object (0x4) stops the actor. Type 0, an unowned hit and an object without parameters all
// stop it.
bool CActModuleCollisionPBPrim::PassesStageObject(int32_t hitId) const {
  StageObjectParameters parameters;
  const uint32_t owner = GetCollisionOwnerById(hitId);
  if (owner == kCollisionOwnerNone) return false;
  if (!GetActorServices().stageObjectParameters(static_cast<int32_t>(owner), &parameters)) return false;
  const int32_t type = parameters.pushType;
  return type >= 1 && type <= 4 && (stageFilter & (1u << (type - 1))) != 0;
}

// Moves the actor back to where the swept sphere met a wall. kPassed means something was hit but
// left alone, which differs from kNoHit: SlideAlongWalls asks for the stage zone only after
// kNoHit.
CActModuleCollisionPBPrim::WallSweep CActModuleCollisionPBPrim::StopAtWall(CActModulePositionBase* position,
                                                                            const hxgl::S_VECTOR4& from,
                                                                            const hxgl::S_VECTOR4& to, float radius,
                                                                            float raise) {
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  int32_t id = -1;
  if (!SweepCharacterSphere(&hit, &from, &to, radius, &normal, &id)) return WallSweep::kNoHit;
  if (PassesStageObject(id)) return WallSweep::kPassed;
  // The step measured along the wall's normal: positive means moving off the wall. A step exactly
  // parallel to it gives 0 and is still stopped.
  const float away = (to.x - from.x) * normal.x + (to.y - from.y) * normal.y + (to.z - from.z) * normal.z;
  if (away > 0.0f) return WallSweep::kPassed;  // already leaving the wall
  // The sweep ran at sphere height, so the raise comes off again: a hit at y 150 with raise 50
  // puts the actor at y 100.
  const hxgl::S_VECTOR4 offset{hit.x - position->Position.x, hit.y - raise - position->Position.y,
                               hit.z - position->Position.z, 0.0f};
  MovePushedActor(position, offset);
  return WallSweep::kStopped;
}

// Sweeps from PreviousPosition to the pushed position, so PreviousPosition must still hold the
// start of this step.
void CActModuleCollisionPBPrim::SlideAlongWalls(CActModulePositionBase* position) {
  if ((flags & kCollisionNoWallSlide) != 0 || status == nullptr) return;
  const hxgl::S_VECTOR4 previous = position->PreviousPosition;
  const float dx = position->Position.x - previous.x;
  const float dy = position->Position.y - previous.y;
  const float dz = position->Position.z - previous.z;
  const float moved = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float radius = CharacterCollisionRadius(this);
  // A step shorter than the body cannot pass through a wall: the pushes
  // alone keep the actor out, unless two walls meet at it.
  const bool forced = (status->SecondFlags() & kSecondFlagAlwaysSweep) != 0;
  // With radius 40 a step of 25 and one stage push ends here; the same step with two stage pushes
  // is swept.
  if (!forced && radius >= moved && stagePushCount < 2) return;
  // Puts the sphere's centre so high that its lowest point clears the ground by kSweepRaise:
  // radius 40 gives a centre at 50 and an underside at 10.
  const float raise = radius + kSweepRaise;
  const hxgl::S_VECTOR4 from{previous.x, previous.y + raise, previous.z, previous.w};
  const hxgl::S_VECTOR4 to{position->Position.x, position->Position.y + raise, position->Position.z,
                           position->Position.w};
  const WallSweep swept = StopAtWall(position, from, to, radius, raise);
  // A rider sits higher than the carrier's sweep and a driver reaches
  // wider: each is swept on its own, whatever the carrier met.
  CheckCarriedActorsAtWalls(position, previous);
  if (swept != WallSweep::kNoHit) return;
  hxgl::S_VECTOR4 zonePoint{};
  hxgl::S_VECTOR4 zoneNormal{};
  if (!GetActorServices().queryStageZoneAt(&from, &to, radius, &zonePoint, &zoneNormal)) return;
  // Measured from the position as it is now, not from the sweep's end, since the carried actor's
  // sweep may have moved it.
  const hxgl::S_VECTOR4 toZone{zonePoint.x - position->Position.x, zonePoint.y - raise - position->Position.y,
                               zonePoint.z - position->Position.z, 0.0f};
  MovePushedActor(position, toZone);
  // From the zone's edge back along the movement: a wall behind the edge
  // must not be left inside either.
  const hxgl::S_VECTOR4 edge{position->Position.x, position->Position.y + raise, position->Position.z, 1.0f};
  // The edge point less this step's movement, so the second sweep is as long as the step and runs
  // the opposite way.
  const hxgl::S_VECTOR4 back{edge.x - (to.x - from.x), edge.y - (to.y - from.y), edge.z - (to.z - from.z), 1.0f};
  StopAtWall(position, edge, back, radius, raise);
}

// Whatever the carried actor's sphere meets moves the carrier's position, not the rider's. Two
// cases qualify: a player on a mount, and a kind 44 with at least two actor pushes and the
// always-sweep flag.
void CActModuleCollisionPBPrim::CheckCarriedActorsAtWalls(CActModulePositionBase* position,
                                                          const hxgl::S_VECTOR4& previous) {
  const int32_t code = status->kind;
  CActDataBase* carried = status->GetRider();
  CActModuleStatusBase* carriedStatus = carried != nullptr ? carried->GetStatus() : nullptr;
  if (carriedStatus == nullptr) return;
  const bool rider = IsMountKindCode(code) && (carriedStatus->FirstFlags() & kStatusPlayerMask) != 0;
  const bool driver = code == 44 && actorPushCount >= 2 && (status->SecondFlags() & kSecondFlagAlwaysSweep) != 0;
  if (!rider && !driver) return;
  // Its own sphere at its own height, from where the carrier was to where
  // the carrier now stands.
  const float radius = carriedStatus->GetBodyRadius();
  CActModulePositionBase* carriedPosition = carried->GetPosition();
  const float above = carriedPosition != nullptr ? carriedPosition->Position.y - position->Position.y : 0.0f;
  // A rider below the carrier counts as level with it. One 90 above with radius 30 is swept at 90
  // + 30 + 10 = 130.
  const float raise = (above > 0.0f ? above : 0.0f) + radius + kSweepRaise;
  const hxgl::S_VECTOR4 from{previous.x, previous.y + raise, previous.z, previous.w};
  const hxgl::S_VECTOR4 to{position->Position.x, position->Position.y + raise, position->Position.z,
                           position->Position.w};
  StopAtWall(position, from, to, radius, raise);
}

// Only reports and moves nothing. The pad feedback looks at this actor's own player flag; the wall
// reports below name the carried actor instead.
void CActModuleCollisionPBPrim::CheckContacts() {
  if (status == nullptr) return;
  const uint32_t first = status->FirstFlags();
  if ((first & kStatusPlayerMask) != 0 && (stageSeen & kStageType1) != 0 && !TestGameModeFlags(kModeNoPadFeedback, 0)) {
    GetActorServices().setPadFeedback((first & 0x1) != 0 ? 0 : 1, true, kWallPadFeedbackStrength, 0);
  }
  const int32_t code = status->kind;
  CActDataBase* carried = status->GetRider();
  CActModuleStatusBase* carriedStatus = carried != nullptr ? carried->GetStatus() : nullptr;
  if (carriedStatus == nullptr) return;
  const int32_t unit = carriedStatus->index;
  if (IsMountKindCode(code)) {
    if ((carriedStatus->FirstFlags() & kStatusPlayerMask) == 0) return;
    if ((stageSeen & 0x1) != 0) GetActorServices().reportWallContact(unit, 0);
    // Both bits are needed, so types 2 and 4 must have been met together; type 4 alone (0x8)
    // reports nothing.
    if ((stageSeen & 0xa) == 0xa) GetActorServices().reportWallContact(unit, 1);
  } else if (code == 44) {
    if ((stageSeen & 0x1) != 0) GetActorServices().reportWallContact(unit, 0);
    if ((stageSeen & 0xc) == 0xc) GetActorServices().reportWallContact(unit, 2);
  }
}

// The count is kept beside the sum because opposite pushes can cancel to zero, while
// CheckCarriedActorsAtWalls still needs to know that two actors pressed.
void CActModuleCollisionPBPrim::AddActorPush(const hxgl::S_VECTOR4* push) {
  AddHorizontal(&actorPush, push);
  ++actorPushCount;
}

// Decides by push type whether a stage contact moves the actor, is merely noted in stageSeen, or
// is ignored. Type 0 always moves it and leaves no mark; an object without parameters is dropped.
void CActModuleCollisionPBPrim::AddStagePush(int32_t stageObject, const hxgl::S_VECTOR4* push) {
  StageObjectParameters parameters;
  if (!GetActorServices().stageObjectParameters(stageObject, &parameters)) return;
  bool accumulate = false;
  switch (parameters.pushType) {
    case 0: accumulate = true; break;
    case 1:
      if ((stageFilter & kStageType1) != 0) {
        stageSeen |= kStageType1;
        // A filter with carrier bits but not type 1, such as 10 or 12, lands here, so
        // CheckContacts can still report the wall. A filter of 0 records nothing.
        accumulate = true;
      } else if ((stageFilter & kStageTypes234) != 0) {
        stageSeen |= kStageType1;  // met, but it does not move this actor
      }
      break;
    case 2:
    case 3:
    case 4: {
      const uint8_t bit = static_cast<uint8_t>(1u << (parameters.pushType - 1));
      if ((stageFilter & bit) != 0) {
        stageSeen |= bit;
        accumulate = true;
      }
      break;
    }
    default: break;
  }
  if (!accumulate) return;
  AddHorizontal(&stagePush, push);
  ++stagePushCount;
}

// Other actors must not press this one into a wall, so the part of their push that opposes the
// stage push is removed and the sideways part kept. Actor push (3, 0, -4) against stage push (0,
// 0, 2): d = -8, s = -8 / 4 = -2, and z becomes -4 + 4 = 0, leaving (3, 0, 0).
void CActModuleCollisionPBPrim::ApplyActorPush(CActModulePositionBase* position) {
  if (actorPushCount == 0) return;
  hxgl::S_VECTOR4 push = actorPush;
  if (stagePushCount > 0) {
    const float d = actorPush.x * stagePush.x + actorPush.y * stagePush.y + actorPush.z * stagePush.z;
    const float lengthSq = stagePush.x * stagePush.x + stagePush.y * stagePush.y + stagePush.z * stagePush.z;
    const float length = std::sqrt(lengthSq);
    // The length test keeps the division below from a stage push whose parts cancelled out; d
    // above 0 means the actors push away from the wall, and that push stays whole.
    if (length > hxgl::kSmallLength && d <= 0.0f) {
      // The part that drives into the wall is taken off.
      const float s = d / lengthSq;
      push.x -= s * stagePush.x;
      push.y -= s * stagePush.y;
      push.z -= s * stagePush.z;
    }
  }
  MovePushedActor(position, push);
}

void CActModuleCollisionPBPrim::ApplyStagePush(CActModulePositionBase* position) {
  if (stagePushCount == 0) return;
  MovePushedActor(position, stagePush);
}

// With second set this is the class of body 0 while body 1 stands beside it; otherwise the base
// class decides.
int32_t CActModuleCollisionPBPrim::GetCollisionClass(bool second) {
  if (!second || status == nullptr) return CActModuleCollisionPrim::GetCollisionClass(second);
  const int32_t code = status->kind;
  if (IsCarrierKindCode(code)) return 1;
  if (code < 0 || code > 46) return 9;
  return (status->FirstFlags() & kStatusPlayerMask) != 0 ? 2 : 1;
}

// The class of body 1 itself. A missing status counts as kind -1 and so gets 9, like carriers and
// kinds above 46.
int32_t CActModuleCollisionPBPrim::GetSecondBodyClass() {
  const int32_t code = status != nullptr ? status->kind : -1;
  if (IsCarrierKindCode(code) || code < 0 || code > 46) return 9;
  return 3;
}
