#pragma once
// What the stage's small machines share (levers, hand wheels, fans,
// rotors, hammers, spike traps; the hazards re-place their moved parts
// with it too): the request table of the two-position
// mechanisms, the angle wrap, and the re-placing of a moved part with its
// bounds and collision. They turn with the core math's ease-out curve
// (engine/core/math/easing.h).

#include <cstdint>
#include <span>

#include "engine/core/math/vector4.h"
#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_object_set.h"

// The two-position mechanisms (lever, fan): states 0 at rest, 1 moving
// forward, 2 at the far position, 3 moving back. Request 0 rests at once,
// 1 goes to the far position at once, 2 moves back (done at rest), 3 moves
// forward (done at the far position).
inline constexpr GimmickRequest kTwoPositionRequests[] = {
    {0, 0},
    {2, 2},
    {3, 0},
    {1, 2},
};
// Their one save word: a movement saved as the state it moves to.
int32_t FoldTwoPositionState(int32_t state);

// The angle moved into (-pi, pi].
float WrapMechanismAngle(float angle);

enum class MechanismAxis { kX, kY, kZ };
// The part turned by `angle` about its own axis after its rest rotation,
// then its matrix, bounds and collision follow. Nothing for a missing part.
void TurnMechanismPart(StageObjectPart* part, const hxgl::S_VECTOR4& rest, MechanismAxis axis, float angle);
// The part moved to a world position, then its matrix, bounds and
// collision follow. Nothing for a missing part.
void MoveMechanismPart(StageObjectPart* part, const hxgl::S_VECTOR4& position);
// A part's definition position (in its object's frame) raised by `rise`,
// through the owner's world matrix.
hxgl::S_VECTOR4 MechanismPartPoint(const StageObjectRecord* owner, const StageObjectPart* part, float rise);
// The collision group a machine's moving parts are built in.
void PutPartInGimmickGroup(StageObjectPart* part);
