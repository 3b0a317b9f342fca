#pragma once
// Hits and attacks of the gimmicks: reading the attack behind a hit
// through the owner's hit filter, the common body of OnAttacked (durability,
// impulse, shake, player link, feedback), the attacks a gimmick deals
// through the actor attack system, and the parts' locators those attacks
// are placed at.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_object_set.h"

class CGimmickBasic;

// Hit filter bytes of an owner definition.
inline constexpr uint8_t kGimmickHitAny = 0;
inline constexpr uint8_t kGimmickHitOwnerValue = 5;

// The damage an impulse is scaled by is clamped to this range.
inline constexpr float kGimmickImpulseMin = 5.0f;
inline constexpr float kGimmickImpulseMax = 50.0f;

// The attack behind a hit, if it passes the filter: 0 any attack; 1, 2 and
// 4 need bit 0, 1 and 2 of the attack's first flag byte; 3 bit 2 of its
// second; 5 an owner value other than callerValue. Kinds 10, 40 and 45
// also need bit 0 of the second flag byte. A filter byte outside 0..5
// passes nothing. False when refused or when there is no attack.
bool ReadGimmickHit(int32_t hit, uint8_t filter, GimmickKind kind, int32_t callerValue, GimmickAttackFacts* out);

// The common body of OnAttacked: the hit read through the owner definition's
// filter (callerValue: 0, except for the dynamic objects); the direction
// normalised (a zero one points up); the impulse = direction x damage
// clamped to [5, 50] (w the direction's) into outImpulse; durability lowered
// by the unclamped damage, not below 0, the previous value kept; an impact
// shake at the owner's centre; for an attacker of side 0 or 1 and a battle
// object, that player's link to the object; for a hit part (0..), the
// material's hit sound and effect at the hit position. False, with nothing
// changed, when the hit is refused or the gimmick has no owner.
bool ApplyGimmickHit(CGimmickBasic* gimmick, int32_t callerValue, int32_t hit, int32_t part,
                     hxgl::S_VECTOR4* outImpulse);

// An attack of the attack id at the matrix for the owner definition's
// target side; refused (false) without owner definition, with target side
// -1 or attack id -1.
bool InflictGimmickDamage(CGimmickBasic* gimmick, int32_t attackId, int32_t* handleOut, const hxgl::S_MATRIX44* matrix,
                          const hxgl::S_VECTOR4* position);
// Target sides 0..3 pass to the actor attack system unchanged; others are
// refused.
bool SpawnGimmickAttack(const hxgl::S_VECTOR4* position, const hxgl::S_MATRIX44* matrix, int32_t* handleOut,
                        int32_t attackId, int32_t targetSide);

// Locator n of the part's effect definition: its attack id, and its
// placement times the part's world matrix (with its translation as the
// position). False when n is not below the effect definition's locator
// count, the locator lies outside the part definition's table, or its
// attack id is -1.
bool GetPartLocator(const StageObjectPart* part, int32_t n, int32_t* outAttackId, hxgl::S_MATRIX44* outMatrix,
                    hxgl::S_VECTOR4* outPosition);
