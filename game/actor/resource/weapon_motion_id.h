#pragma once
// The motion set of a weapon type: the motion id the dropped weapon plays
// and the loader loads for it.

#include <cstdint>

// The motion id of the weapon type's motion set; -1 for a type with none
// (negative or above 124).
int32_t WeaponMotionId(int32_t weaponType);
