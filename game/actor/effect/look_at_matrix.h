#pragma once
// MakeLookAtMatrix: a placement facing along a direction, for effects that
// point somewhere (the tracked-officer pointer) and other subsystems.

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

// A direction with a non-finite component, or all three within 1.1920929e-5
// of 0, gives the identity rotation at `position` and false. Otherwise the
// normalised direction with the up axis (0, 1, 0), or (1, 0, 0) when the
// direction is within 1.1920929e-5 of straight up or down, and true.
bool MakeLookAtMatrix(const hxgl::S_VECTOR4* direction, const hxgl::S_VECTOR4* position, hxgl::S_MATRIX44* out);
