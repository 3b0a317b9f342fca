#pragma once
// The camera's framing read-out of the motion-node action: the point an
// actor is framed at and the partner points a grab or finishing node
// frames its actor with.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
struct ActorPairRegistry;

// The actor's framing point: its model's node-1 point while the model is
// loaded and drawn, else its position 80 up; (0, 0, 0, 1) for none.
hxgl::S_VECTOR4 ActorFramingPoint(CActDataBase* actor);
// Adds into `sum` the framing point of the partner of every pair in the
// actor's pair list that holds the actor, has a partner and is of kind 8,
// 9 or 11; the number of such pairs (0, sum untouched, without pairs or
// actor).
int32_t SumPartnerPoints(hxgl::S_VECTOR4* sum, ActorPairRegistry* pairs, CActDataBase* actor);
