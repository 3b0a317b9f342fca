#pragma once
// Which actors a gimmick's attacks are meant for, by the owner
// definition's target side byte.

#include <cstdint>

#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_object_set.h"

// The unit flag that counts a unit as side 2 (neither side's).
inline constexpr uint32_t kGimmickUnitNeutral = 0x1;

// The actor's unit (through GimmickServices::actorUnit) is a target of the
// owner: a unit with flag bit 0 counts as side 2; the target side byte 1
// takes any unit, 2 units of side 0, 3 units of side 1, anything else none.
// The unit's facts through outFacts when given (also when not a target).
bool IsGimmickTargetActor(int32_t actor, const StageObjectRecord* owner, GimmickActorFacts* outFacts);
