#pragma once
// Which actors a gimmick's attacks are meant for, by the owner
// definition's target side byte, and where the players are for the
// gimmicks that watch them.

#include <cstdint>

#include "engine/core/math/vector4.h"

#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_object_set.h"

// The unit flag that counts a unit as side 2 (neither side's).
inline constexpr uint32_t kGimmickUnitNeutral = 0x1;

// The actor's unit (through GimmickServices::actorUnit) is a target of the
// owner: a unit with flag bit 0 counts as side 2; the target side byte 1
// takes any unit, 2 units of side 0, 3 units of side 1, anything else none.
// The unit's facts through outFacts when given (also when not a target).
bool IsGimmickTargetActor(int32_t actor, const StageObjectRecord* owner, GimmickActorFacts* outFacts);

// Game-mode flags under which the cameras, not the players' actors, are
// where the players are: word A 0x1000, word B 0x102.
inline constexpr uint32_t kGimmickCameraModeFlagsA = 0x1000;
inline constexpr uint32_t kGimmickCameraModeFlagsB = 0x102;

// Where player p (0 or 1) is: camera p's position under the camera game
// modes, else the position of the actor bound to the player; false when
// there is none.
bool GetGimmickPlayerPosition(int32_t player, hxgl::S_VECTOR4* out);
