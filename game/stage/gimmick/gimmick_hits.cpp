/*
 * Handles attacks in both directions for a gimmick. An incoming hit goes through ReadGimmickHit,
 * and ApplyGimmickHit changes nothing until that accepts it; then it works out the push, lowers
 * the durability and asks the services for the feedback. For an outgoing attack, callers take id,
 * matrix and position from GetPartLocator and give them to InflictGimmickDamage, which adds the
 * owner's target side and goes on through SpawnGimmickAttack. No state is kept here: results land
 * in the gimmick's durability fields and the out pointers.
 */
#include "game/stage/gimmick/gimmick_hits.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix_product.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_materials.h"
#include "game/stage/gimmick/gimmick_parts.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// Exclusive upper bounds for the indices in a material. An index of -1 or of the count itself
// plays nothing.
constexpr int32_t kHitSoundCount = 7560;
constexpr int32_t kHitEffectCount = 2681;
constexpr int32_t kBattleObjectNumbers = 100;

// The filter number is not a bit mask. First flags of 0x5 pass filters 1 and 4 but not 2, and
// filter 3 looks at the second byte instead. With filter 5 and a callerValue of 0, an attack whose
// owner value is 0 is refused.
bool PassesFilter(const GimmickAttackFacts& attack, uint8_t filter, int32_t callerValue) {
  switch (filter) {
    case 0: return true;
    case 1: return (attack.firstFlags & 0x1) != 0;
    case 2: return (attack.firstFlags & 0x2) != 0;
    case 3: return (attack.secondFlags & 0x4) != 0;
    case 4: return (attack.firstFlags & 0x4) != 0;
    case 5: return attack.ownerValue != callerValue;
    default: return false;
  }
}

}  // namespace

bool ReadGimmickHit(int32_t hit, uint8_t filter, GimmickKind kind, int32_t callerValue, GimmickAttackFacts* out) {
  GimmickAttackFacts attack;
  if (!GetGimmickServices().readAttack(hit, &attack)) return false;
  if (!PassesFilter(attack, filter, callerValue)) return false;
  const bool crate = kind == kGimmickKindCrate || kind == kGimmickKindShipCrate || kind == kGimmickKindCrateInOrder;
  // This test comes on top of the filter, so a crate with filter 0 still refuses an attack that
  // lacks the bit.
  if (crate && (attack.secondFlags & 0x1) == 0) return false;
  // Written after the last test, so a refused hit leaves the caller's facts as they were.
  if (out != nullptr) *out = attack;
  return true;
}

bool ApplyGimmickHit(CGimmickBasic* gimmick, int32_t callerValue, int32_t hit, int32_t part, S_VECTOR4* outImpulse) {
  if (gimmick == nullptr || gimmick->owner == nullptr) return false;
  StageObjectRecord* owner = gimmick->owner;
  const uint8_t filter = owner->definition != nullptr ? owner->definition->hitFilter : kGimmickHitAny;
  GimmickAttackFacts attack;
  if (!ReadGimmickHit(hit, filter, gimmick->kind, callerValue, &attack)) return false;

  S_VECTOR4 direction = attack.direction;
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f && direction.w == 0.0f) {
    direction = S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
  }
  // w stays out of the length and reaches the impulse unscaled. A direction of (3, 0, 4, 1) has
  // length 5 and becomes (0.6, 0, 0.8, 1); damage 20 then gives the impulse (12, 0, 16, 1).
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (length > 0.0f) {
    direction.x /= length;
    direction.y /= length;
    direction.z /= length;
  } else {
    // Only w was set: no direction to keep, so the push goes up.
    direction.x = 0.0f;
    direction.y = 1.0f;
    direction.z = 0.0f;
  }
  // The clamp shapes the push alone: damage 2 pushes with 5 and damage 200 with 50, while the
  // durability below loses the full 2 or 200.
  const float scale = std::clamp(static_cast<float>(attack.damage), kGimmickImpulseMin, kGimmickImpulseMax);
  if (outImpulse != nullptr) {
    *outImpulse = S_VECTOR4{direction.x * scale, direction.y * scale, direction.z * scale, direction.w};
  }

  // The old value has to be kept before the subtraction. With durability 20 and damage 30,
  // previous becomes 20 and current 0.
  gimmick->previousDurability = gimmick->durability;
  gimmick->durability = std::max(0.0f, gimmick->durability - static_cast<float>(attack.damage));

  ShakeCameraAt(&owner->centre, kGimmickShakeImpact, 0.0f);

  const GimmickServices& services = GetGimmickServices();
  if ((attack.attackerSide == 0 || attack.attackerSide == 1) && owner->battleWord >= 0 &&
      owner->battleWord < kBattleObjectNumbers) {
    services.setPlayerLinkValue(attack.attackerSide, owner->id);
  }

  // A part number that finds no part skips sound and effect, but the hit still counts: the
  // durability is already lowered and the result is true.
  if (const StageObjectPart* p = GetGimmickPart(gimmick, part); p != nullptr) {
    const GimmickMaterial& material = GetGimmickMaterial(p->definition != nullptr ? p->definition->material : 0);
    if (material.hitSound >= 0 && material.hitSound < kHitSoundCount) {
      services.playSeAt(material.hitSound, &attack.position);
    }
    if (material.hitEffect >= 0 && material.hitEffect < kHitEffectCount) {
      S_MATRIX44 at;
      hxgl::MatrixTranslation(&at, &attack.position);
      services.playEffectAt(material.hitEffect, &at);
    }
  }
  return true;
}

bool SpawnGimmickAttack(const S_VECTOR4* position, const S_MATRIX44* matrix, int32_t* handleOut, int32_t attackId,
                        int32_t targetSide) {
  if (targetSide < 0 || targetSide > 3) return false;
  return GetGimmickServices().createAttackActor(attackId, matrix, position, targetSide, handleOut);
}

bool InflictGimmickDamage(CGimmickBasic* gimmick, int32_t attackId, int32_t* handleOut, const S_MATRIX44* matrix,
                          const S_VECTOR4* position) {
  if (gimmick == nullptr || gimmick->owner == nullptr || gimmick->owner->definition == nullptr) return false;
  const int32_t targetSide = gimmick->owner->definition->targetSide;
  if (targetSide == -1 || attackId == -1) return false;
  return SpawnGimmickAttack(position, matrix, handleOut, attackId, targetSide);
}

bool GetPartLocator(const StageObjectPart* part, int32_t n, int32_t* outAttackId, S_MATRIX44* outMatrix,
                    S_VECTOR4* outPosition) {
  if (part == nullptr || part->effectDefinition == nullptr || part->definition == nullptr) return false;
  const StagePartEffectDefinition& effects = *part->effectDefinition;
  if (n < 0 || n >= effects.locatorCount) return false;
  // Added in 64 bits so that a large first index cannot wrap round and slip under the table bound.
  // With firstLocator 4 and n 1 the entry is 5, which needs a table of at least 6.
  const int64_t at = static_cast<int64_t>(effects.firstLocator) + n;
  if (effects.firstLocator < 0 || at >= part->definition->locatorCount || part->definition->locators == nullptr) {
    return false;
  }
  const StagePartLocator& locator = part->definition->locators[at];
  if (locator.attackId == -1) return false;
  S_MATRIX44 world;
  // The local placement comes first and the part's world matrix second, so the locator moves with
  // the part. Row 3 of the product is the translation returned as the position.
  hxgl::MatrixProduct(&world, &locator.placement, &part->worldMatrix);
  if (outAttackId != nullptr) *outAttackId = locator.attackId;
  if (outMatrix != nullptr) *outMatrix = world;
  if (outPosition != nullptr) *outPosition = S_VECTOR4{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
  return true;
}
