/*
 * Finds where a damage collision's contact is drawn and which way it faces. PlaceDamageContact
 * aims from the hit actor's centre, which GetHitCenter supplies, towards the attacker. For the
 * tracked projectile kind the aim point comes from GetProjectileContact instead, which puts the
 * box read by GetDamageBox through the owner's launch track. Nothing is kept between calls:
 * results go to the out parameters, and a false return tells the caller to use its own fallback,
 * as PlaceDamageContact does for a projectile without a volume.
 */
#include "game/actor/collision/damage_contact.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_object.h"

namespace {

// Lengths within this of 0 count as 0.
constexpr float kContactEpsilon = 1.1920929e-5f;
// The kind code of a projectile whose damage volume follows its owner's
// launch track.
constexpr int32_t kTrackedProjectileKind = 119;
// Action states the contact reads: 2 lying on the ground, 15 hanging at
// its height offset.
constexpr int32_t kStateLyingDown = 2;
constexpr int32_t kStateAtHeightOffset = 15;
constexpr float kHeightOffsetRaise = 30.0f;
constexpr float kLyingContactRaise = 10.0f;
// The launch track channel the damage volumes follow.
constexpr int32_t kContactTrackChannel = 0;

const hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

// Averages w as well, so two points with w 1 give a point with w 1.
hxgl::S_VECTOR4 Midpoint(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  return hxgl::S_VECTOR4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
}

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The facing source wins over the action's own position module. The result is null when neither is
// set, so callers test it.
CActModulePositionBase* ActivePositionOf(const CActModuleActionBase* action) {
  return action->facingSource != nullptr ? action->facingSource : action->position;
}

}  // namespace

// ------------------------------------------------------ the damage box table

void LoadBoxPoints(const uint8_t* pair, hxgl::S_VECTOR4* a, hxgl::S_VECTOR4* b) {
  int16_t v[6];
  // Copying the 12 bytes lets the pair start at any address; reading it through an int16_t pointer
  // would need alignment.
  std::memcpy(v, pair, sizeof v);
  *a = hxgl::S_VECTOR4{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 1.0f};
  *b = hxgl::S_VECTOR4{static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]), 1.0f};
}

bool GetDamageBox(int32_t k, hxgl::S_VECTOR4* a, hxgl::S_VECTOR4* b, CActDataBase* object) {
  // Null outs are the only failure that writes nothing. Each later one leaves both points at the
  // origin.
  if (a == nullptr || b == nullptr) return false;
  *a = kOrigin;
  *b = kOrigin;
  // The bound keeps the index byte inside the row: (104 - 27 + 2) / 3 gives 26 sets, and the last,
  // k = 25, reads byte 102.
  if (object == nullptr || k < 0 || k >= kDamageBoxCornerSets) return false;
  const auto* poly = dynamic_cast<const CActModuleCollisionPoly*>(object->GetCollision());
  if (poly == nullptr || poly->segmentTableIndex < 0) return false;
  const uint8_t* row = GetActorServices().damageBoxRow(poly->segmentTableIndex);
  if (row == nullptr) return false;
  const uint32_t pair = row[kDamageBoxPairIndexByte + 3 * static_cast<uint32_t>(k)];
  // The whole pair has to fit: index 7 ends at byte 96 and passes, index 8 would end at 108 and
  // fails.
  if ((pair + 1) * kDamageBoxPairBytes > kDamageBoxRowBytes) return false;
  LoadBoxPoints(row + pair * kDamageBoxPairBytes, a, b);
  const float s = poly->scale;
  // With a.x 10, b.x 4 and scale 2, mode 0 keeps b and moves a.x to 4 + 6 x 2 = 16, while mode 1
  // scales about zero to 20 and 8. An unlisted mode leaves the box unscaled.
  switch (row[kDamageBoxModeByte]) {
    case 0:
      a->x = b->x + (a->x - b->x) * s;
      break;
    case 1:
      a->x *= s;
      b->x *= s;
      break;
    case 2:
      a->z = b->z + s * (a->z - b->z);
      break;
    default:
      break;
  }
  // Merging comes after the stretch, so the midpoint is that of the scaled box.
  if (poly->mergeMode == 1) *a = Midpoint(*a, *b);
  if (poly->mergeMode == 2) *b = Midpoint(*a, *b);
  return true;
}

int16_t GetBoxPairValue(const int16_t* table, int32_t count, int32_t i) {
  // The count is in pairs, not values: entry 3 reads value 7, and the table must hold 2 x count
  // values.
  if (table == nullptr || i < 0 || i >= count) return 0;
  return table[2 * i + 1];
}

// ------------------------------------------------------ centres and contacts

bool GetHitCenter(CActModuleActionMotNode* action, hxgl::S_VECTOR4* out) {
  if (action == nullptr || out == nullptr) return false;
  CActModulePositionBase* position = ActivePositionOf(action);
  if (position == nullptr) return false;
  *out = position->Position;
  float v = 0.0f;
  // State 15 takes precedence over the clip, so the root height is not sampled while the actor
  // hangs.
  if (action->TestActionState(kStateAtHeightOffset)) {
    v = action->heightOffset + kHeightOffsetRaise;
  } else if (action->currentNode != nullptr && action->currentNode->motion != nullptr) {
    // The Motion module is reached through the status module's owner. If a link is missing or the
    // sampling fails, v stays 0.
    CActDataBase* actor = action->status != nullptr ? action->status->owner : nullptr;
    CActModuleMotionBase* motion = actor != nullptr ? actor->GetMotion() : nullptr;
    float height = 0.0f;
    if (motion != nullptr && motion->SampleRootHeight(&height, action->currentNode->motion, action->GetActionTime()))
      v = height;
  }
  // Only y is replaced, and its base is the motion position's y rather than that of the position
  // copied above.
  out->y = position->GetMotionPosition()->y + v;
  return true;
}

bool GetProjectileContact(CActDataBase* object, hxgl::S_VECTOR4* direction, hxgl::S_VECTOR4* centre) {
  if (object == nullptr || direction == nullptr || centre == nullptr) return false;
  const auto* poly = dynamic_cast<const CActModuleCollisionPoly*>(object->GetCollision());
  const auto* shot = dynamic_cast<const CActModuleActionAAD*>(object->GetAction());
  const auto* status = dynamic_cast<const CActModuleStatusObject*>(object->GetStatus());
  // A dynamic_cast of a null pointer is null too, so this one test covers both an absent module
  // and one of another type.
  if (poly == nullptr || shot == nullptr || status == nullptr) return false;
  CActDataBase* owner = status->ownerLink.Get();
  const auto* ownerAction = owner != nullptr ? dynamic_cast<const CActModuleActionMotNode*>(owner->GetAction()) : nullptr;
  const CActModulePositionBase* ownerPosition = ownerAction != nullptr ? ActivePositionOf(ownerAction) : nullptr;
  if (ownerPosition == nullptr) return false;

  // One frame back: the collision step runs after the object has aged.
  const float age = poly->lastLength < 1.0f ? 0.0f : poly->lastLength - 1.0f;
  hxgl::S_MATRIX44 sampled;
  if (!SampleLaunchTrack(shot->rowIndex, ownerAction->currentNode, &sampled, age, kContactTrackChannel)) return false;
  hxgl::S_MATRIX44 transform;
  // Only the owner's yaw is applied. Its position is added after the turn, so that the position
  // itself is not rotated.
  hxgl::MatrixRotateY(&transform, &sampled, ownerPosition->Rotation.y);
  transform.m[3][0] += ownerPosition->Position.x;
  transform.m[3][1] += ownerPosition->Position.y;
  transform.m[3][2] += ownerPosition->Position.z;

  hxgl::S_VECTOR4 a;
  hxgl::S_VECTOR4 b;
  if (!GetDamageBox(0, &a, &b, object)) return false;
  // The box is moved while still in track space; added after the transform, this offset would not
  // turn with the owner.
  const hxgl::S_VECTOR4& place = object->GetPosition()->Position;
  a = hxgl::S_VECTOR4{a.x + place.x, a.y + place.y, a.z + place.z, 1.0f};
  b = hxgl::S_VECTOR4{b.x + place.x, b.y + place.y, b.z + place.z, 1.0f};
  hxgl::S_VECTOR4 p2;
  hxgl::S_VECTOR4 p3;
  hxgl::TransformPoint(&transform, &a, &p2);
  hxgl::TransformPoint(&transform, &b, &p3);
  const hxgl::S_VECTOR4 p1{transform.m[3][0], transform.m[3][1], transform.m[3][2], 1.0f};

  constexpr float kThird = 0.33333334f;
  *centre = hxgl::S_VECTOR4{(p1.x + p2.x + p3.x) * kThird, (p1.y + p2.y + p3.y) * kThird,
                            (p1.z + p2.z + p3.z) * kThird, 1.0f};
  const hxgl::S_VECTOR4 mid = Midpoint(p2, p3);
  const float dx = mid.x - p1.x;
  const float dy = mid.y - p1.y;
  const float dz = mid.z - p1.z;
  // The direction is divided by this length, so a near-zero one takes the fixed forward vector
  // instead.
  const float length = Length3(dx, dy, dz);
  *direction = length <= kContactEpsilon ? hxgl::S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}
                                         : hxgl::S_VECTOR4{dx / length, dy / length, dz / length, 0.0f};
  return true;
}

bool PlaceDamageContact(const CActCollideDamageNoMasterObj2Unit* collision, hxgl::S_MATRIX44* out) {
  if (collision == nullptr || out == nullptr || collision->target == nullptr || collision->attacker == nullptr)
    return false;
  CActDataBase* target = collision->target;
  CActDataBase* attacker = collision->attacker;
  CActModulePositionBase* targetPosition = target->GetPosition();
  CActModuleStatusBase* targetStatus = target->GetStatus();

  hxgl::MatrixRotationY(out, WrapAngleOnce(collision->hitAngle + hxgl::kPi));
  const float r = targetStatus->GetBodyRadius();

  // Starts from the plain position because GetHitCenter leaves c untouched when it fails.
  hxgl::S_VECTOR4 c = targetPosition->Position;
  if (collision->targetAction != nullptr) GetHitCenter(collision->targetAction, &c);
  hxgl::S_VECTOR4 s = attacker->GetPosition()->Position;
  if (attacker->GetStatus()->kind == kTrackedProjectileKind) {
    // Such a projectile's own position is its place within the launch
    // track, not a point in the world: without its volume there is nothing
    // to aim from, and the contact stays at the centre.
    hxgl::S_VECTOR4 direction;
    if (!GetProjectileContact(attacker, &direction, &s)) s = c;
  }

  hxgl::S_VECTOR4 point = c;
  const hxgl::S_VECTOR4 d{s.x - c.x, s.y - c.y, s.z - c.z, s.w - c.w};
  const float length = Length3(d.x, d.y, d.z);
  if (length > kContactEpsilon) {
    // Scales the offset to the body radius: radius 50 and distance 200 give 0.25. A source inside
    // the sphere gives a factor above 1, which still puts the point on the surface.
    const float k = r / length;
    point = hxgl::S_VECTOR4{c.x + d.x * k, c.y + d.y * k, c.z + d.z * k, c.w + d.w * k};
  }

  // For a standing actor at y 0 with body height 180 the limit is 90, so a contact at 60 is raised
  // to 90. Only y changes, so a raised point can leave the sphere.
  const bool lying = collision->targetAction != nullptr && collision->targetAction->TestActionState(kStateLyingDown);
  const float floor = lying ? targetPosition->GetGroundHeight() + kLyingContactRaise
                            : targetPosition->Position.y + targetStatus->GetBodyHeight() * 0.5f;
  if (point.y < floor) point.y = floor;
  out->m[3][0] = point.x;
  out->m[3][1] = point.y;
  out->m[3][2] = point.z;
  out->m[3][3] = point.w;
  return true;
}
