#pragma once
// Bone operations a pair hands to an actor's Motion module for this frame:
// each takes a vector of the actor manager's per-frame pool of 100 and one
// of the module's ten request entries, which the model phase collects.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CActModuleMotionBase;

// Adds `vector` to bone `bone`'s translation. False, nothing added, when
// the ten entries are taken, without a manager, or when the pool is used
// up (the entry it would have taken is then left empty).
bool AddBoneTranslation(CActModuleMotionBase* motion, const hxgl::S_VECTOR4& vector, int32_t bone);
// Turns bone `bone` by the rotation part of `rotation`; false as above.
bool AddBoneRotation(CActModuleMotionBase* motion, const hxgl::S_MATRIX44& rotation, int32_t bone);
// The rotation part of `transform` and then its translation (row 3), both
// on bone 1; true when both were added.
bool AddRootTransform(CActModuleMotionBase* motion, const hxgl::S_MATRIX44& transform);
